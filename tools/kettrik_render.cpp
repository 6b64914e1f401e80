// kettrik-render: renders sound files to WAV from the command line, for batch export,
// scripting and tests. Exit status: 0 done, 1 a file could not be read or written, 2 usage.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render.h"
#include "engine/wav_reader.h"
#include "engine/wav_writer.h"
#include "model/atomic_file.h"
#include "model/number_text.h"
#include "model/profile_file.h"
#include "model/sound_file.h"
#include "platform/sound_export.h"

namespace fs = std::filesystem;
using namespace kettrik;

namespace {

constexpr std::string_view Usage =
    "usage: kettrik-render [--rate N] [--normalize] [--format F] [--save SOUND] [--dump] IN.ktu "
    "[OUT.wav]\n"
    "       kettrik-render [--rate N] [--normalize] [--format F] -o DIR IN.ktu...\n"
    "\n"
    "  OUT.wav       the WAV file to write; - writes it to standard output\n"
    "  --rate N      render at N Hz (sets the sound's sample frequency)\n"
    "  --format F    wav16 (the default), wav24, float, flac16 or flac24; OUT's name must\n"
    "                not say otherwise (.wav for FLAC, .flac for WAV)\n"
    "  --normalize   scale the On generators so the loudest sample reaches full scale\n"
    "  --save SOUND  write the sound, as modified, to SOUND\n"
    "  --dump        print the sound, as loaded and modified, as JSON on standard output\n"
    "  -o DIR        render every IN to DIR/<name>.wav (.flac for the FLAC formats)\n"
    "  --version     print the version\n";

constexpr const char* VersionLine = "kettrik-render 5.01 (Build 54)\n";

struct Options {
    std::int32_t Rate = 0; // 0: as stored
    bool Normalize = false;
    bool Dump = false;
    ExportFormat Format = ExportFormat::Wav16;
    std::string SavePath;
    std::string OutputDir;
    std::vector<std::string> Inputs;
    std::string OutputWav;
};

int UsageError(std::string_view message) {
    std::fprintf(stderr, "kettrik-render: %.*s\n%.*s", static_cast<int>(message.size()),
                 message.data(), static_cast<int>(Usage.size()), Usage.data());
    return 2;
}

bool ParseRate(std::string_view text, std::int32_t& rate) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    return error == std::errc() && end == text.data() + text.size() && rate >= 1000 &&
           rate <= 768000;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = text[text.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != tail[i]) {
            return false;
        }
    }
    return true;
}

// A name that sounds use, or an existing file that holds a sound.
bool HoldsSound(const std::string& path) {
    return EndsWithNoCase(path, ".ktu") || EndsWithNoCase(path, ".ktp") || IsSoundFile(path);
}

// An output named .wav for a FLAC format, or .flac for a WAV one: the file would not be what
// its name says. Other names are the caller's business.
bool ExtensionContradicts(std::string_view path, ExportFormat format) {
    return FormatForName(path, format) != format;
}

// Standard output by any of its names: the WAV then goes out through the descriptor the
// caller set up (a pipe, a file opened for appending), and the report line stays off it.
bool NamesStdout(std::string_view path) {
    return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

// Returns 0 when the options are complete, else the exit status to end with.
int ParseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rate" || arg.starts_with("--rate=")) {
            const bool joined = arg.starts_with("--rate=");
            if ((!joined && !hasValue) ||
                !ParseRate(joined ? arg.substr(7) : std::string_view(argv[++i]), options.Rate)) {
                return UsageError("--rate needs a whole number of Hz from 1000 to 768000");
            }
        } else if (arg == "--format" || arg.starts_with("--format=")) {
            const bool joined = arg.starts_with("--format=");
            const auto format = joined     ? ExportFormatFromName(arg.substr(9))
                                : hasValue ? ExportFormatFromName(argv[++i])
                                           : std::optional<ExportFormat>();
            if (!format) {
                return UsageError("--format needs wav16, wav24, float, flac16 or flac24");
            }
            options.Format = *format;
        } else if (arg == "--version") {
            std::fputs(VersionLine, stdout);
            return -1;
        } else if (arg == "--normalize") {
            options.Normalize = true;
        } else if (arg == "--dump") {
            options.Dump = true;
        } else if (arg == "--save" || arg.starts_with("--save=")) {
            if (arg.starts_with("--save=")) {
                options.SavePath = arg.substr(7);
            } else if (hasValue) {
                options.SavePath = argv[++i];
            }
            if (options.SavePath.empty()) {
                return UsageError("--save needs a file name");
            }
        } else if (arg == "-o") {
            if (!hasValue) {
                return UsageError("-o needs a folder");
            }
            options.OutputDir = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(Usage.data(), stdout);
            return -1;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) {
                positional.emplace_back(argv[i]);
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + std::string(arg));
        } else {
            positional.emplace_back(arg);
        }
    }
    if (positional.empty()) {
        return UsageError("no sound file given");
    }
    if (!options.OutputDir.empty()) {
        if (!options.SavePath.empty() || options.Dump) {
            return UsageError("--save and --dump take a single sound, not -o");
        }
        options.Inputs = positional;
        return 0;
    }
    if (positional.size() > 2) {
        return UsageError("too many files; use -o DIR to render several");
    }
    options.Inputs.push_back(positional[0]);
    if (positional.size() == 2) {
        options.OutputWav = positional[1];
        // Two sounds (a slip, or a pattern that matched two) must not make the second one
        // the output and overwrite it with samples.
        if (NamesStdout(options.OutputWav)) {
            options.OutputWav = "-";
        }
        if (options.OutputWav == "-" && options.Dump) {
            return UsageError("--dump and - both write to standard output");
        }
        if (options.OutputWav != "-" && HoldsSound(options.OutputWav)) {
            return UsageError(options.OutputWav +
                              " is a sound file, not a WAV file to write; use -o DIR to render "
                              "several sounds");
        }
    }
    if (options.OutputWav.empty() && options.SavePath.empty() && !options.Dump) {
        return UsageError("nothing to do: give OUT.wav, --save or --dump");
    }
    if (!options.OutputWav.empty() && options.OutputWav != "-" &&
        ExtensionContradicts(options.OutputWav, options.Format)) {
        return UsageError("the name " + options.OutputWav + " does not fit --format " +
                          std::string(ExportFormatName(options.Format)) + ", which writes " +
                          std::string(ExportExtension(options.Format)) + " files");
    }
    return 0;
}

// The file each input of -o DIR goes to.
std::string BatchOutput(const Options& options, const std::string& input) {
    const fs::path out = fs::path(options.OutputDir) / fs::path(input).stem();
    return out.string() + std::string(ExportExtension(options.Format));
}

// Checks every output of -o DIR before anything is rendered: two inputs of one name would
// write one file twice and lose the first render, and a file there that holds a sound is
// no WAV to overwrite. Returns 0 or the exit status to end with.
int CheckBatchOutputs(const Options& options) {
    std::map<std::string, std::string> inputFor;
    for (const std::string& input : options.Inputs) {
        const std::string out = BatchOutput(options, input);
        const auto [at, added] = inputFor.emplace(out, input);
        if (!added) {
            std::string message = at->second;
            message.append(" and ").append(input).append(" would both be written to ");
            message.append(out).append("; render them to different folders");
            return UsageError(message);
        }
        if (IsSoundFile(out)) {
            return UsageError(out + " is a sound file, not a WAV file to write");
        }
    }
    return 0;
}

std::string Number(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void DumpSound(const Sound& sound) {
    std::string out = "{\n  \"SampleFrequency\": " + std::to_string(sound.SampleFrequency) +
                      ",\n  \"Count\": " + std::to_string(sound.Count) + ",\n  \"Oscillators\": [";
    for (int i = 0; i < ClampCount(sound.Count); ++i) {
        const Oscillator& o = sound.Oscillators[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"Enabled\": " + std::to_string(o.Enabled) +
               ", \"Filter\": " + std::to_string(o.Filter) +
               ", \"WaveForm\": " + std::to_string(o.WaveForm) +
               ", \"WavFile\": " + JsonString(GetText(o.WavFile)) +
               ", \"Comment\": " + JsonString(GetText(o.Comment)) +
               ", \"LoopWav\": " + std::to_string(o.LoopWav) + ", \"StartF\": " + Number(o.StartF) +
               ", \"EndF\": " + Number(o.EndF) + ", \"StartA\": " + Number(o.StartA) +
               ", \"EndA\": " + Number(o.EndA) + ", \"StartT\": " + Number(o.StartT) +
               ", \"EndT\": " + Number(o.EndT) + ", \"AMModFac\": " + Number(o.AMModFac) +
               ", \"AMModBy\": " + std::to_string(o.AMModBy) +
               ", \"FMModFac\": " + Number(o.FMModFac) +
               ", \"FMModBy\": " + std::to_string(o.FMModBy) +
               ", \"CurveShape0\": " + Number(o.CurveShape0) +
               ", \"CurveShape1\": " + Number(o.CurveShape1) +
               ", \"CurveShape2\": " + Number(o.CurveShape2) +
               ", \"NoiseBW\": " + Number(o.NoiseBW) +
               ", \"NoiseChangeRate\": " + std::to_string(o.NoiseChangeRate) + "}";
    }
    out += "\n  ]\n}\n";
    std::fputs(out.c_str(), stdout);
}

void Normalize(Sound& sound, Sound& renderCopy, const std::string& soundFolder) {
    DiscardSink discard;
    const double peak = RenderSound(renderCopy, soundFolder, discard).Peak;
    if (!(peak > 0.0) || !std::isfinite(peak)) {
        return;
    }
    for (Sound* target : {&sound, &renderCopy}) {
        for (int i = 0; i < ClampCount(target->Count); ++i) {
            Oscillator& o = target->Oscillators[i];
            if (o.Enabled == On && o.Filter == 0) {
                o.StartA /= peak;
                o.EndA /= peak;
            }
        }
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error);
}

// Relative WAV file names are looked for beside the sound first, as the window does.
std::string SoundFolderOf(const std::string& input) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(input), error);
    return error ? fs::path(input).parent_path().string() : absolute.parent_path().string();
}

// A file of our own in the temporary folder, for a WAV that goes to standard output: the
// render writes a complete file, which is then copied out. Removed when done.
struct ScratchFile {
    std::string Path;
    int Slot = -1;
    ScratchFile() = default;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    bool Make() {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "kettrik-render-XXXXXX").string();
        if (error) {
            pattern = "/tmp/kettrik-render-XXXXXX";
        }
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        ::close(fd);
        Path = pattern;
        Slot = RegisterTemporaryFile(Path);
        return true;
    }
    ~ScratchFile() {
        if (!Path.empty()) {
            ::unlink(Path.c_str());
        }
        ForgetTemporaryFile(Slot);
    }
};

// Set when the reader of standard output went away (`| head`): the program then ends as
// SIGPIPE would have ended it, but only after its temporary files are gone.
bool readerLeft = false;
bool stdoutWasClosed = false; // see GuardClosedStdout

bool CopyToStdout(const std::string& path, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = ErrorText(errno);
        return false;
    }
    char block[65536];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file);
        if (got > 0 && std::fwrite(block, 1, got, stdout) != got) {
            ok = false;
            break;
        }
        if (got < sizeof block) {
            break;
        }
    }
    std::fclose(file);
    if (ok && std::fflush(stdout) != 0) {
        ok = false;
    }
    if (!ok) {
        readerLeft = errno == EPIPE && !stdoutWasClosed;
        reason = ErrorText(errno);
    }
    return ok;
}

// A standard output that was closed before the start: a pipe with no reader takes its place,
// so no file the program opens becomes descriptor 1 and receives what was meant for it.
void GuardClosedStdout() {
    if (::fcntl(STDOUT_FILENO, F_GETFD) >= 0 || errno != EBADF) {
        return;
    }
    stdoutWasClosed = true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        ::close(ends[0]);
        if (ends[1] != STDOUT_FILENO) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        }
    }
}

// What went to standard output must have arrived: a full disk or a closed descriptor is a
// failure, found only when the last buffer is flushed and the descriptor closed.
bool FinishStdout() {
    const bool earlier = std::ferror(stdout) != 0;
    int error = errno;
    bool ok = !earlier;
    if (std::fflush(stdout) != 0) {
        error = errno;
        ok = false;
    }
    if (std::fclose(stdout) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (ok || readerLeft) {
        return ok;
    }
    if (stdoutWasClosed) {
        error = EBADF;
    } else if (error == EPIPE) {
        readerLeft = true;
        return false;
    }
    std::fprintf(stderr, "kettrik-render: cannot write standard output: %s\n",
                 ErrorText(error).c_str());
    return false;
}

// Ctrl+C, kill or a closed terminal in the middle of a render: the half-written files go,
// then the signal ends the program as it would have, so the caller sees why it ended.
void OnEndingSignal(int number) {
    RemoveTemporaryFilesNow();
    ::raise(number); // the handler was reset on entry
}

void PrepareSignals() {
    FailWritesPastSizeLimit();
    // A reader that leaves turns into a failed write, which is cleaned up like any other.
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(number, &action, nullptr);
    }
}

// Empty when the file holds a sound; otherwise why it cannot be rendered, in the system's
// words where the system answered. A WAV, a picture, a text or an empty file would otherwise
// render as silence and look like success.
std::string WhyNotASound(const std::string& input) {
    const int fd = ::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return ErrorText(errno);
    }
    struct stat status {};
    const bool statted = ::fstat(fd, &status) == 0;
    const int statError = errno;
    ::close(fd);
    if (!statted) {
        return ErrorText(statError);
    }
    if (S_ISDIR(status.st_mode)) {
        return ErrorText(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        return "not a regular file";
    }
    ProfileDocument probe;
    if (ReadProfileFile(input, probe) != ProfileReadResult::Read) {
        return "the file could not be read whole";
    }
    if (!IsSoundFile(input)) {
        return status.st_size == 0 ? "the file is empty"
                                   : "not a sound file (no Oscillators key in [Common])";
    }
    return {};
}

// Renders one input as asked; false when something could not be read or written.
bool Process(const Options& options, const std::string& input, const std::string& outputWav,
             FILE* report) {
    if (const std::string why = WhyNotASound(input); !why.empty()) {
        std::fprintf(stderr, "kettrik-render: cannot render %s: %s\n", input.c_str(), why.c_str());
        return false;
    }
    auto sound = std::make_unique<Sound>();
    LoadSound(input, *sound);
    if (options.Rate != 0) {
        sound->SampleFrequency = options.Rate;
    }
    auto renderCopy = std::make_unique<Sound>(*sound);
    const std::string soundFolder = SoundFolderOf(input);
    if (options.Normalize) {
        Normalize(*sound, *renderCopy, soundFolder);
    }
    bool ok = true;
    std::string reason;
    if (!options.SavePath.empty() && !SaveSound(options.SavePath, *sound, &reason)) {
        std::fprintf(stderr, "kettrik-render: cannot write sound file %s: %s\n",
                     options.SavePath.c_str(), reason.c_str());
        ok = false;
    }
    if (!outputWav.empty()) {
        if (SameFile(outputWav, input)) {
            std::fprintf(stderr, "kettrik-render: refusing to overwrite the input %s\n",
                         input.c_str());
            return false;
        }
        const bool toStdout = outputWav == "-";
        ScratchFile scratch;
        if (toStdout && !scratch.Make()) {
            std::fprintf(stderr, "kettrik-render: cannot make a temporary file: %s\n",
                         ErrorText(errno).c_str());
            return false;
        }
        const std::string target = toStdout ? scratch.Path : outputWav;
        RenderResult outcome = RenderToFile(target, *renderCopy, options.Format, soundFolder);
        for (const std::string& refused : outcome.RefusedWavFiles) {
            std::fprintf(stderr, "kettrik-render: %s: %.*s (%s)\n", CompressedWavTitle.data(),
                         static_cast<int>(CompressedWavMessage.size()), CompressedWavMessage.data(),
                         refused.c_str());
        }
        if (outcome.Written && toStdout && !CopyToStdout(target, outcome.Error)) {
            outcome.Written = false;
        }
        const char* shownName = toStdout ? "standard output" : outputWav.c_str();
        if (!outcome.Written && readerLeft) {
            ok = false;
        } else if (!outcome.Written) {
            std::fprintf(stderr, "kettrik-render: cannot write %s: %s\n", shownName,
                         outcome.Error.c_str());
            ok = false;
        } else {
            std::fprintf(toStdout ? stderr : report, "%s: %d samples, peak %s", shownName,
                         outcome.Samples, FormatFixed6(outcome.Peak).c_str());
            if (outcome.Clipped > 0) {
                std::fprintf(toStdout ? stderr : report, ", %d samples clipped", outcome.Clipped);
            }
            std::fputc('\n', toStdout ? stderr : report);
        }
    }
    if (options.Dump) {
        DumpSound(*sound);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    PrepareSignals();
    GuardClosedStdout();
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status != 0) {
        if (status > 0) {
            return status;
        }
        const bool written = FinishStdout();
        if (readerLeft) {
            ::signal(SIGPIPE, SIG_DFL);
            ::raise(SIGPIPE);
        }
        return written ? 0 : 1;
    }
    if (!options.OutputDir.empty()) {
        if (const int status = CheckBatchOutputs(options); status != 0) {
            return status;
        }
    }
    // With --dump, standard output carries only the JSON.
    FILE* report = options.Dump ? stderr : stdout;
    bool ok = true;
    if (!options.OutputDir.empty()) {
        std::error_code error;
        fs::create_directories(options.OutputDir, error);
        for (const std::string& input : options.Inputs) {
            ok = Process(options, input, BatchOutput(options, input), report) && ok;
        }
    } else {
        ok = Process(options, options.Inputs[0], options.OutputWav, report);
    }
    ok = FinishStdout() && ok;
    if (readerLeft) {
        ::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGPIPE);
    }
    return ok ? 0 : 1;
}
