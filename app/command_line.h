// The program's command line: nothing, one sound file to open, or the plug-in form with which
// the Tuareg wave editor starts the program: "-tu", two integers, the WAV path to write and
// the sound path to edit, each its own argument so paths with blanks stay whole.
#pragma once

#include <QString>
#include <QStringList>

namespace kettrik {

struct StartupCommand {
    enum class Kind { None, OpenFile, Plugin };
    Kind Form = Kind::None;
    QString FilePath;        // OpenFile
    QString PluginWavPath;   // Plugin
    QString PluginSoundPath; // Plugin
};

// How the program plays live over JACK, from options before the sound: "--jack-name NAME"
// (or "--jack-name=NAME") and "--no-autoconnect". They are taken off the front of arguments.
struct LiveOptions {
    QString JackName; // empty: the program's own name
    bool NoAutoconnect = false;
};
LiveOptions TakeLiveOptions(QStringList& arguments);

// The arguments after the program's name.
StartupCommand ParseCommandLine(const QStringList& arguments);

// "--help" and "--version" as the only argument ask for text on standard output instead of a
// window, unless a file of that name exists: then it is a sound to open like any other.
enum class InfoRequest { None, Help, Version };
InfoRequest InfoRequestFor(const QStringList& arguments);
// What --help and --version print.
QString UsageText();
QString VersionLine();

// A path that begins with a double quote loses its first and last characters (shells pass
// quoted paths on). A lone quote leaves an empty path.
QString StripQuotes(const QString& path);

} // namespace kettrik
