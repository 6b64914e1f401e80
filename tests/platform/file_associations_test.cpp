// File associations checked with the desktop's own tools: xdg-mime resolves the type and the
// default application, desktop-file-validate judges the entry.
#include "platform/file_associations.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/test_support.h"
#include "platform/mimeapps_list.h"
#include "platform/shell_tools.h"

namespace kettrik {
namespace {

namespace fs = std::filesystem;

using test::HaveTool;
using test::Quoted;
using test::RunShell;
using test::ToolResult;

// Each test gets a fresh temporary directory, and the three XDG variables are pointed at folders
// inside it. Registration writes there, and the desktop tools read only there and in /usr/share.
// The old values are restored afterwards.
class FileAssociationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each value is saved before it is overwritten. nullopt records a variable that was unset,
        // so TearDown unsets it again instead of setting it empty.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_DATA_HOME", DataHomePath().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", ConfigHomePath().c_str(), 1);
        // The machine's own entries stay out of the way; its MIME database serves as base.
        ::setenv("XDG_DATA_DIRS", (SystemDataPath() + ":/usr/share").c_str(), 1);
        // A skip here still lets TearDown run, which restores the variables already changed above.
        for (const char* tool : {"xdg-mime", "desktop-file-validate", "update-mime-database"}) {
            if (!HaveTool(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
    }
    void TearDown() override {
        // Restoring from saved_ undoes both SetUp and any setenv a test makes itself, such as the
        // second data home in the failure test.
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

    // These paths stand for the user's data home, the user's config home and the first system data
    // folder; the tests create them only where a case needs a file there in advance.
    std::string DataHomePath() const { return dir_.File("data"); }
    std::string ConfigHomePath() const { return dir_.File("config"); }
    std::string SystemDataPath() const { return dir_.File("system"); }
    // mimeapps.list in the config home is where the default application is expected to be
    // recorded.
    std::string MimeAppsPath() const { return ConfigHomePath() + "/mimeapps.list"; }

    // xdg-mime as it runs in a session without a known desktop, on our folders only.
    ToolResult XdgMime(const std::string& arguments) const {
        // HOME is set to the temporary directory, so nothing from the real home folder can enter
        // xdg-mime's answers.
        return RunShell("env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION "
                        "-u GNOME_DESKTOP_SESSION_ID HOME=" +
                        Quoted(dir_.Path()) + " xdg-mime " + arguments);
    }

    // The registration every test starts from: a MIME type derived from a class name, two
    // upper-case extensions, a desktop file name and an executable path containing a space.
    FileTypeRegistration Kettrik() const {
        return {MimeTypeForClass("KettrikFile"),
                "Kettrik Orvalene 5.0 file",
                {".KTP", ".KTU"},
                "kettrik-orvalene.desktop",
                "Kettrik Orvalene",
                dir_.File("Program Files/kettrik-orvalene"),
                "kettrik-orvalene",
                "kettrik-orvalene"};
    }

    test::TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(MimeTypeForClass, isTheLowerCaseClassNameUnderApplicationX) {
    EXPECT_EQ(MimeTypeForClass("KettrikFile"), "application/x-kettrikfile");
    EXPECT_EQ(MimeTypeForClass("PTMFile"), "application/x-ptmfile");
    // Characters other than letters and digits, here a space and a slash, each become a hyphen, so
    // "Odd Class/Name" gives "application/x-odd-class-name".
    EXPECT_EQ(MimeTypeForClass("Odd Class/Name"), "application/x-odd-class-name");
}

// The extensions are registered in upper case, but files named in any case must map to the type,
// and a file with another extension must not.
TEST_F(FileAssociationsTest, filesOfBothExtensionsInAnyCaseOpenWithTheProgramByDefault) {
    ASSERT_TRUE(RegisterFileType(Kettrik()));

    for (const char* name : {"KICK.KTU", "kick.ktu", "snare.Ktp", "hat.ktp"}) {
        const std::string path = dir_.File(name);
        test::WriteFileBytes(path, "[Common]\nOscillators=1\n");
        const ToolResult type = XdgMime("query filetype " + Quoted(path));
        EXPECT_EQ(type.Output, "application/x-kettrikfile") << name;
    }
    // notes.txt is never written, so its type comes from the name alone; it only has to differ
    // from ours.
    const ToolResult other = XdgMime("query filetype " + Quoted(dir_.File("notes.txt")));
    EXPECT_NE(other.Output, "application/x-kettrikfile");

    const ToolResult byDefault = XdgMime("query default application/x-kettrikfile");
    EXPECT_EQ(byDefault.Output, "kettrik-orvalene.desktop");

    // desktop-file-validate must exit 0 and also print nothing, so even a warning fails the test.
    const ToolResult valid =
        RunShell("desktop-file-validate " + Quoted(DesktopEntryPath(Kettrik())));
    EXPECT_EQ(valid.Status, 0) << valid.Output;
    EXPECT_EQ(valid.Output, "");
    // With no mimeapps.list beforehand, the file must hold exactly one group containing the single
    // default line.
    EXPECT_EQ(test::ReadFileBytes(MimeAppsPath()),
              "[Default Applications]\napplication/x-kettrikfile=kettrik-orvalene.desktop;\n");
}

// Paths with a space or a reserved character such as a quote, tilde or semicolon are
// double-quoted, while - . _ + alone are not. Inside the quotes, a double quote, dollar, backquote
// or backslash gets a backslash, and the file's own escaping doubles each of those backslashes
// again. A percent sign is doubled in every case.
TEST_F(FileAssociationsTest, executablePathsWithSpecialCharactersMakeValidEntries) {
    struct Case {
        const char* Path;
        const char* Exec; // as it must appear in the file
    };
    const Case cases[] = {
        {"/opt/kettrik/kettrik-orvalene", R"(Exec=/opt/kettrik/kettrik-orvalene %f)"},
        {"/opt/kettrik-5.0_x86+64/k", R"(Exec=/opt/kettrik-5.0_x86+64/k %f)"},
        {"/opt/Program Files/kettrik", R"(Exec="/opt/Program Files/kettrik" %f)"},
        {"/opt/a\"b$c`d/k", R"(Exec="/opt/a\\"b\\$c\\`d/k" %f)"},
        {"/opt/back\\slash/k", R"(Exec="/opt/back\\\\slash/k" %f)"},
        {"/opt/100%/k", R"(Exec=/opt/100%%/k %f)"},
        {"/opt/it's/k", R"(Exec="/opt/it's/k" %f)"},
        {"/home/a~b/k;x", R"(Exec="/home/a~b/k;x" %f)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        // Each case starts from a fresh registration but uses the same folders, so every run
        // rewrites the one desktop entry.
        FileTypeRegistration registration = Kettrik();
        registration.Executable = c.Path;
        ASSERT_TRUE(RegisterFileType(registration));
        const std::string entry = test::ReadFileBytes(DesktopEntryPath(registration));
        // The trailing newline checks that the Exec line ends right after %f.
        EXPECT_NE(entry.find(std::string(c.Exec) + "\n"), std::string::npos) << entry;
        const ToolResult valid =
            RunShell("desktop-file-validate " + Quoted(DesktopEntryPath(registration)));
        EXPECT_EQ(valid.Status, 0) << valid.Output;
    }
}

// A stand-in for the program that records the arguments it was started with.
std::string WriteStandIn(const std::string& path, const std::string& log) {
    // The script writes each of its arguments on its own line into the log, so the log shows
    // exactly how the file was passed. owner_all makes the script executable.
    fs::create_directories(fs::path(path).parent_path());
    test::WriteFileBytes(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// What a session without a desktop environment (i3, sway, openbox) does on a double click.
TEST_F(FileAssociationsTest, aSoundOpensThroughXdgOpenWithoutADesktopEnvironment) {
    // xdg-open is checked here rather than in SetUp because only this test needs it.
    if (!HaveTool("xdg-open")) {
        GTEST_SKIP() << "xdg-open is not installed";
    }
    FileTypeRegistration registration = Kettrik();
    const std::string log = dir_.File("started-with.txt");
    registration.Executable = WriteStandIn(dir_.File("bin/kettrik-orvalene"), log);
    ASSERT_TRUE(RegisterFileType(registration));
    const std::string sound = dir_.File("My Kick.KTU");
    test::WriteFileBytes(sound, "[Common]\nOscillators=1\n");

    // The desktop variables and WAYLAND_DISPLAY are removed and only DISPLAY is set. The log must
    // then hold the sound's path, space included, as one single argument.
    const ToolResult opened =
        RunShell("env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION "
                 "-u GNOME_DESKTOP_SESSION_ID -u WAYLAND_DISPLAY DISPLAY=:0 HOME=" +
                 Quoted(dir_.Path()) + " xdg-open " + Quoted(sound));
    EXPECT_EQ(opened.Status, 0) << opened.Output;
    EXPECT_EQ(test::ReadFileBytes(log), sound + "\n") << opened.Output;
}

// A same-named entry in the system data folder is used when it is not hidden and its Exec program
// exists, either by absolute path or in PATH. Then the user copy is not written, or is removed if
// it matches what this program would write. A user entry with other content stays. In every case
// the default must still resolve to the desktop file name.
TEST_F(FileAssociationsTest, anInstalledEntryThatStartsTheProgramIsNotHidden) {
    const std::string program = WriteStandIn(dir_.File("bin/kettrik-orvalene"), "/dev/null");
    const std::string installed =
        "[Desktop Entry]\nType=Application\nName=Kettrik Orvalene\nGenericName=Drum "
        "Synthesizer\nKeywords=drum;\nCategories=AudioVideo;Audio;Music;\nExec=";
    // generated is exactly what registration would write. Appending a Keywords line makes an entry
    // that no longer matches it, standing for one the user edited.
    const std::string generated = DesktopEntryText(Kettrik());
    const std::string handMade = generated + "Keywords=kick;\n";
    struct Case {
        const char* Name;
        std::string Installed;  // empty: none
        std::string UserBefore; // empty: none
        bool UserEntryAfter;
    };
    const Case cases[] = {
        {"none installed", "", "", true},
        {"installed, by absolute path", installed + program + " %f\n", "", false},
        {"installed, found in PATH", installed + "sh %f\n", "", false},
        {"installed, an old entry of ours is taken away", installed + program + " %f\n", generated,
         false},
        {"installed, the user's own entry stays", installed + program + " %f\n", handMade, true},
        {"installed, but its program is gone",
         installed + "\"" + dir_.File("gone/kettrik") + "\" %f\n", "", true},
        {"installed, but hidden", installed + program + " %f\nHidden=true\n", "", true},
    };
    const std::string entry = DesktopEntryPath(Kettrik());
    // The system copy lives under the applications folder of SystemDataPath, which XDG_DATA_DIRS
    // lists first.
    const std::string system = SystemDataPath() + "/applications/" + Kettrik().DesktopFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both locations are cleared before each case, so no case sees files left by the one
        // before.
        fs::remove_all(SystemDataPath());
        fs::remove(entry);
        if (!c.Installed.empty()) {
            fs::create_directories(fs::path(system).parent_path());
            test::WriteFileBytes(system, c.Installed);
        }
        if (!c.UserBefore.empty()) {
            fs::create_directories(fs::path(entry).parent_path());
            test::WriteFileBytes(entry, c.UserBefore);
        }
        ASSERT_TRUE(RegisterFileType(Kettrik()));
        EXPECT_EQ(fs::exists(entry), c.UserEntryAfter);
        // Only the user's own entry must survive byte for byte; in the other cases only whether it
        // exists is checked.
        if (c.UserBefore == handMade) {
            EXPECT_EQ(test::ReadFileBytes(entry), handMade);
        }
        EXPECT_EQ(XdgMime("query default application/x-kettrikfile").Output,
                  "kettrik-orvalene.desktop");
    }
}

// A type the installed package already defines is not written again for the user; a copy
// this program wrote before is taken away, one the user changed stays.
TEST_F(FileAssociationsTest, anInstalledTypeIsNotShadowedByAUserCopy) {
    const std::string package = MimePackagePath(Kettrik());
    const std::string generated = MimePackageText(Kettrik());
    const std::string handMade = generated + "<!-- mine -->\n";
    struct Case {
        const char* Name;
        bool Installed;
        std::string UserBefore; // empty: none
        bool UserPackageAfter;
    };
    const Case cases[] = {
        {"none installed", false, "", true},
        {"installed", true, "", false},
        {"installed, an old copy of ours is taken away", true, generated, false},
        {"installed, the user's own copy stays", true, handMade, true},
    };
    // The installed copy is the exact generated text, so only its location separates it from a
    // user copy.
    const std::string system = SystemDataPath() + "/mime/application/x-kettrikfile.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(SystemDataPath());
        fs::remove(package);
        if (c.Installed) {
            fs::create_directories(fs::path(system).parent_path());
            test::WriteFileBytes(system, generated);
        }
        if (!c.UserBefore.empty()) {
            fs::create_directories(fs::path(package).parent_path());
            test::WriteFileBytes(package, c.UserBefore);
        }
        ASSERT_TRUE(RegisterFileType(Kettrik()));
        EXPECT_EQ(fs::exists(package), c.UserPackageAfter);
        // A user copy that remains is either the freshly generated text or the untouched hand-made
        // one.
        if (c.UserPackageAfter) {
            EXPECT_EQ(test::ReadFileBytes(package), c.UserBefore.empty() ? generated : handMade);
        }
        EXPECT_EQ(XdgMime("query default application/x-kettrikfile").Output,
                  "kettrik-orvalene.desktop");
    }
}

// Registering again with the same data must leave all five files alone, including the MIME cache
// and the applications cache in the data home.
TEST_F(FileAssociationsTest, aSecondRunWritesNothing) {
    ASSERT_TRUE(RegisterFileType(Kettrik()));
    const std::vector<fs::path> files = {MimePackagePath(Kettrik()), DesktopEntryPath(Kettrik()),
                                         MimeAppsPath(), DataHomePath() + "/mime/mime.cache",
                                         DataHomePath() + "/applications/mimeinfo.cache"};
    // One old time for all, so that a rewrite of any of them shows.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    for (const fs::path& file : files) {
        ASSERT_TRUE(fs::exists(file)) << file;
        fs::last_write_time(file, old);
    }
    ASSERT_TRUE(RegisterFileType(Kettrik()));
    for (const fs::path& file : files) {
        EXPECT_EQ(fs::last_write_time(file), old) << file;
    }

    // A changed description is written, and the type database follows it.
    FileTypeRegistration changed = Kettrik();
    changed.Description = "Kettrik sound";
    // Only the description changes, so the MIME package and the MIME cache get new times, while
    // the desktop entry keeps the old one.
    ASSERT_TRUE(RegisterFileType(changed));
    EXPECT_NE(fs::last_write_time(files[0]), old);
    EXPECT_NE(fs::last_write_time(files[3]), old);
    EXPECT_EQ(fs::last_write_time(files[1]), old);
}

// A default already chosen for our type, here another program, is left alone. mimeapps.list must
// come back byte for byte, with its comment and other groups. The type itself is still registered,
// so files keep mapping to it.
TEST_F(FileAssociationsTest, theUsersOtherDefaultAndOtherLinesAreKept) {
    const std::string mimeApps = "# chosen by hand\n"
                                 "[Added Associations]\n"
                                 "text/plain=editor.desktop;\n"
                                 "\n"
                                 "[Default Applications]\n"
                                 "application/x-kettrikfile=other-synth.desktop;\n"
                                 "text/plain=editor.desktop;\n";
    fs::create_directories(ConfigHomePath());
    test::WriteFileBytes(MimeAppsPath(), mimeApps);
    fs::create_directories(DataHomePath() + "/applications");
    // The other program gets a real desktop entry, so xdg-mime can resolve the existing default to
    // it.
    test::WriteFileBytes(DataHomePath() + "/applications/other-synth.desktop",
                         "[Desktop Entry]\nType=Application\nName=Other Synth\n"
                         "Exec=/bin/true %f\nMimeType=application/x-kettrikfile;\n");
    ASSERT_TRUE(RegisterFileType(Kettrik()));
    EXPECT_EQ(test::ReadFileBytes(MimeAppsPath()), mimeApps);
    EXPECT_EQ(XdgMime("query default application/x-kettrikfile").Output, "other-synth.desktop");
    test::WriteFileBytes(dir_.File("x.ktu"), "[Common]\n");
    EXPECT_EQ(XdgMime("query filetype " + Quoted(dir_.File("x.ktu"))).Output,
              "application/x-kettrikfile");
}

// The result is the new file text, or nullopt when [Default Applications] already holds a
// non-blank value for the type. An empty value, or one of just spaces and a semicolon, counts as
// none. A missing group is appended after a blank line, and a missing key is inserted after the
// group's last line, before any following blank line and group. The same type under [Added
// Associations] does not count, and a group header ending in CR is still found.
TEST(MimeAppsList, setsTheDefaultOnlyWhereNoneIsChosen) {
    const std::string mine = "application/x-kettrikfile=kettrik-orvalene.desktop;";
    struct Case {
        const char* Name;
        std::string Before;
        std::optional<std::string> After; // nothing: left as it is
    };
    const Case cases[] = {
        {"empty file", "", "[Default Applications]\n" + mine + "\n"},
        {"other groups only", "[Added Associations]\na/b=x.desktop;",
         "[Added Associations]\na/b=x.desktop;\n\n[Default Applications]\n" + mine + "\n"},
        {"group without the type",
         "[Default Applications]\na/b=x.desktop;\n\n[Removed Associations]\n",
         "[Default Applications]\na/b=x.desktop;\n" + mine + "\n\n[Removed Associations]\n"},
        {"empty value", "[Default Applications]\napplication/x-kettrikfile=\n",
         "[Default Applications]\n" + mine + "\n"},
        {"blank value with spaces", "[Default Applications]\napplication/x-kettrikfile = ;\n",
         "[Default Applications]\n" + mine + "\n"},
        {"already ours",
         "[Default Applications]\napplication/x-kettrikfile=kettrik-orvalene.desktop;x.desktop;\n",
         std::nullopt},
        {"another program", "[Default Applications]\napplication/x-kettrikfile = y.desktop\n",
         std::nullopt},
        {"the type under another group only",
         "[Added Associations]\napplication/x-kettrikfile=y.desktop;\n[Default Applications]\r\n",
         "[Added Associations]\napplication/x-kettrikfile=y.desktop;\n[Default Applications]\r\n" +
             mine + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WithDefaultApplication(c.Before, "application/x-kettrikfile",
                                         "kettrik-orvalene.desktop"),
                  c.After);
    }
    // The header is recognised despite its CR, the space after = is dropped, and only the first
    // desktop file of the list is returned.
    EXPECT_EQ(DefaultApplication("[Default Applications]\r\na/b= x.desktop;y.desktop;\r\n", "a/b"),
              "x.desktop");
}

// Failures are reported as false: first a data home that is a regular file, then registrations
// that cannot be expressed as valid entries.
TEST_F(FileAssociationsTest, whatCannotBeWrittenOrExpressedFailsQuietly) {
    // A data folder that is a file: nothing can be created under it.
    test::WriteFileBytes(DataHomePath(), "not a folder");
    EXPECT_FALSE(RegisterFileType(Kettrik()));

    ::setenv("XDG_DATA_HOME", dir_.File("data2").c_str(), 1);
    struct Case {
        const char* Name;
        void (*Spoil)(FileTypeRegistration&);
    };
    // The rejected cases are a relative or multi-line executable; an empty, wildcard or dotless
    // extension list; a desktop file name with a folder or without .desktop; and a MIME type with
    // no slash.
    const Case cases[] = {
        {"relative executable", [](FileTypeRegistration& r) { r.Executable = "kettrik"; }},
        {"line break in the executable",
         [](FileTypeRegistration& r) { r.Executable = "/opt/k\nExec=evil"; }},
        {"no extensions", [](FileTypeRegistration& r) { r.Extensions.clear(); }},
        {"wildcard extension", [](FileTypeRegistration& r) { r.Extensions = {".*"}; }},
        {"extension without dot", [](FileTypeRegistration& r) { r.Extensions = {"ktu"}; }},
        {"desktop file in a folder",
         [](FileTypeRegistration& r) { r.DesktopFileName = "../k.desktop"; }},
        {"not a desktop file", [](FileTypeRegistration& r) { r.DesktopFileName = "k.txt"; }},
        {"MIME type without subtype", [](FileTypeRegistration& r) { r.MimeType = "kettrik"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FileTypeRegistration registration = Kettrik();
        c.Spoil(registration);
        EXPECT_FALSE(RegisterFileType(registration));
        // Neither the data home nor mimeapps.list may appear, so every check must come before the
        // first write.
        EXPECT_FALSE(fs::exists(dir_.File("data2")));
        EXPECT_FALSE(fs::exists(MimeAppsPath()));
    }
}

} // namespace
} // namespace kettrik
