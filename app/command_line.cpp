/*
 * Reads the program's arguments and holds no state between calls. main asks InfoRequestFor before
 * any window system starts, so help and version text need no display. CKettrikApp::Run then
 * removes the JACK options from the front with TakeLiveOptions and passes what remains to
 * ParseCommandLine. That yields an empty start, one path to open, or the plug-in form.
 */
#include "app/command_line.h"

#include <QFileInfo>

#include "app/window_texts.h"
#include "platform/executable_path.h"

namespace kettrik {

namespace {

// What "%d" would accept as a whole argument: an optional sign, then a digit.
bool StartsWithInteger(const QString& text) {
    // Leading blanks are skipped, so " 12" counts and "x12" does not.
    const QString trimmed = text.trimmed();
    int i = 0;
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('+') || trimmed[i] == QLatin1Char('-'))) {
        ++i;
    }
    return i < trimmed.size() && trimmed[i].isDigit();
}

} // namespace

InfoRequest InfoRequestFor(const QStringList& arguments) {
    // Only a single argument can ask for text. An existing file named "-h" opens as a sound.
    if (arguments.size() != 1 || QFileInfo::exists(arguments[0])) {
        return InfoRequest::None;
    }
    if (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h")) {
        return InfoRequest::Help;
    }
    if (arguments[0] == QLatin1String("--version") || arguments[0] == QLatin1String("-v")) {
        return InfoRequest::Version;
    }
    return InfoRequest::None;
}

QString UsageText() {
    QString text = QStringLiteral(
        "usage: kettrik-orvalene [--jack-name NAME] [--no-autoconnect] [SOUND]\n"
        "       kettrik-orvalene -tu N N WAV SOUND\n"
        "       kettrik-orvalene --help | --version\n"
        "\n"
        "Edits a drum or percussion sound (.ktu, .ktp) in a window; without SOUND it starts\n"
        "with a new one. The whole argument text is the path: blanks need no quotes.\n"
        "\n"
        "  -tu N N WAV SOUND  plug-in mode for the Tuareg wave editor: edit SOUND, and\n"
        "                     \"Save WAV and Return\" saves it, writes WAV and ends\n"
        "  --jack-name NAME   the JACK client's name (default kettrik-orvalene)\n"
        "  --no-autoconnect   leave the JACK output unconnected at start\n"
        "  -h, --help         print this text and exit\n"
        "  -v, --version      print the version and exit\n"
        "\n"
        "With a JACK server running (PipeWire's too) the program is a JACK client: port\n"
        "\"out\" plays the sound, and a note-on at \"midi_in\" hits it. Otherwise playback\n"
        "uses the ALSA device \"default\", or the one named by KETTRIK_AUDIO_DEVICE.\n");
    // The examples line appears only when an installed examples folder is found.
    const std::string examples = InstalledExamplesFolder();
    if (!examples.empty()) {
        text += QStringLiteral("Example sounds: ") + QString::fromLocal8Bit(examples.c_str()) +
                QLatin1Char('\n');
    }
    return text;
}

QString VersionLine() {
    // With a version of "5.0" and a build of "7", this prints "kettrik-orvalene 5.0 (Build 7)".
    return QStringLiteral("kettrik-orvalene ") + QString::fromLatin1(VersionTextValue) +
           QStringLiteral(" (Build ") + QString::fromLatin1(BuildTextValue) + QStringLiteral(")\n");
}

QString StripQuotes(const QString& path) {
    if (!path.startsWith(QLatin1Char('"'))) {
        return path;
    }
    // The last character goes whether or not it is a quote: "\"a b\"" gives "a b", and "\"a b"
    // gives "a ".
    return path.size() < 2 ? QString() : path.mid(1, path.size() - 2);
}

LiveOptions TakeLiveOptions(QStringList& arguments) {
    LiveOptions options;
    const QString nameOption = QStringLiteral("--jack-name");
    // The options count only at the front, in any order and repeated. The last --jack-name wins. A
    // --jack-name with nothing after it stops the scan and stays in the arguments.
    while (!arguments.isEmpty()) {
        const QString& first = arguments.front();
        if (first == QLatin1String("--no-autoconnect")) {
            options.NoAutoconnect = true;
            arguments.removeFirst();
        } else if (first == nameOption && arguments.size() >= 2) {
            options.JackName = arguments[1];
            arguments.remove(0, 2);
        } else if (first.startsWith(nameOption + QLatin1Char('='))) {
            options.JackName = first.mid(nameOption.size() + 1);
            arguments.removeFirst();
        } else {
            break;
        }
    }
    return options;
}

StartupCommand ParseCommandLine(const QStringList& arguments) {
    StartupCommand command;
    // The arguments are joined with single blanks, so a path the shell split at its blanks comes
    // back whole. No arguments, or one empty argument, leave Kind::None.
    const QString text = arguments.join(QLatin1Char(' '));
    if (text.isEmpty()) {
        return command;
    }
    const bool pluginSwitch =
        arguments[0].left(3).compare(QLatin1String("-tu"), Qt::CaseInsensitive) == 0;
    if (pluginSwitch && arguments.size() >= 5 && StartsWithInteger(arguments[1]) &&
        StartsWithInteger(arguments[2]) && !arguments[3].isEmpty() && !arguments[4].isEmpty()) {
        command.Form = StartupCommand::Kind::Plugin;
        // The sound path is unquoted first, then the WAV path, as the plug-in host expects.
        command.PluginSoundPath = StripQuotes(arguments[4]);
        command.PluginWavPath = StripQuotes(arguments[3]);
        return command;
    }
    // A plug-in switch without two integers and two non-empty paths is not rejected. The whole
    // text, switch included, becomes the path to open.
    command.Form = StartupCommand::Kind::OpenFile;
    command.FilePath = StripQuotes(text);
    return command;
}

} // namespace kettrik
