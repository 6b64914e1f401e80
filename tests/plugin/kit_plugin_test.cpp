// The drum instrument hosted in-process through lilv, as a DAW hosts it.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>

#include "core/test_support.h"
#include "engine/render_buffer.h"
#include "lv2_host.h"
#include "model/sound.h"
#include "model/sound_file.h"
#include "plugin/pad_sound.h"

namespace kettrik {
namespace {

using test::Lv2Host;
using Midi = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

// The kick from the example kit is the reference sound for most tests below; EXAMPLES_DIR is a
// path given at build time.
const std::string Kick = std::string(EXAMPLES_DIR) + "/kick.ktu";

// The core's own render of a sound file at a rate, with a fresh noise generator.
std::vector<float> CoreRender(const std::string& path, std::int32_t rate) {
    // The sound is loaded from disk exactly as the pad's file would be, so the reference and the
    // plug-in start from the same data.
    auto sound = std::make_unique<Sound>();
    LoadSound(path, *sound);
    // Set after LoadSound so that the test's rate replaces whatever rate loading left in the
    // sound; each test renders the reference at the rate its host runs at.
    sound->SampleFrequency = rate;
    NoiseGenerator noise;
    // The sink's capacity is in frames, MaxPadSeconds times the rate, so the reference is cut at
    // the same longest length a pad holds.
    BufferSink sink(static_cast<std::int32_t>(kit::MaxPadSeconds * rate));
    // The render is given the sound file's folder, so a sample named relative to the sound is
    // looked up beside the file, not in the working folder.
    RenderSession(*sound, std::filesystem::path(path).parent_path().string(), noise).Run(sink);
    return std::move(sink.Samples());
}

// ref placed at frame `at` of a buffer of n frames, times gain.
std::vector<float> Placed(const std::vector<float>& ref, std::size_t at, std::size_t n,
                          float gain = 1.0f) {
    // Frames that would fall past n are dropped: ref of 5 frames placed at 3 in a buffer of 6
    // fills out[3..5] with ref[0..2] times gain, and the rest stays 0.
    std::vector<float> out(n, 0.0f);
    for (std::size_t i = 0; i < ref.size() && at + i < n; ++i) {
        out[at + i] = ref[i] * gain;
    }
    return out;
}

// a is taken by value, so the caller's vector is left as it was; b must hold at least as many
// frames as a, since the loop runs over a's size.
std::vector<float> Sum(std::vector<float> a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] += b[i];
    }
    return a;
}

// Frames where expected holds NaN are not compared.
void ExpectSamples(const std::vector<float>& actual, const std::vector<float>& expected,
                   const std::string& what, float tolerance = 1e-6f) {
    // ASSERT_EQ only returns from this helper, so a size mismatch skips the frame comparison while
    // the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    // At most 5 differing frames are reported, so a wholly wrong buffer does not flood the log.
    int reported = 0;
    for (std::size_t i = 0; i < actual.size() && reported < 5; ++i) {
        // Written as not-less-or-equal so that a NaN in actual counts as a mismatch, since every
        // comparison with NaN is false.
        if (!std::isnan(expected[i]) && !(std::fabs(actual[i] - expected[i]) <= tolerance)) {
            ADD_FAILURE() << what << ": frame " << i << " is " << actual[i] << ", expected "
                          << expected[i];
            ++reported;
        }
    }
}

// Sets pads and lets the worker render them, as the host does between blocks.
void LoadPads(Lv2Host& host, const std::vector<std::pair<int, std::string>>& pads) {
    // Each SetPad only queues a request; nothing is rendered until the block below runs.
    for (const auto& [pad, path] : pads) {
        host.SetPad(pad, path);
    }
    host.RunBlock(); // the worker runs after the block, its responses land before the next
}

// A note at frame 100 must give exact silence before it, the core's reference bit for bit from
// frame 100 on, and exact silence after the reference ends.
TEST(KitPlugin, playsTheCoresRenderToTheLastFloatFromTheNotesFrame) {
    for (const double rate : {44100.0, 48000.0}) {
        Lv2Host host(rate);
        ASSERT_TRUE(host.Ready()) << "the plug-in was not found through LV2_PATH";
        host.EventBufferShift = rate == 44100.0 ? 4 : 0; // either alignment a host may give
        LoadPads(host, {{0, Kick}});
        const std::vector<float> ref = CoreRender(Kick, static_cast<std::int32_t>(rate));
        // Guards that the reference is long, over 10000 frames, so the exact comparison spans many
        // blocks and not only the first.
        ASSERT_GT(ref.size(), 10000u);
        const auto total = static_cast<std::uint32_t>(ref.size() + 1000);
        // A note-on on channel 1 (status 0x90) for note 36 at full velocity 127; at the host's
        // default base note it plays pad 0.
        const std::vector<float> out = host.Render(total, {{100, {0x90, 36, 127}}});
        for (std::size_t i = 0; i < 100; ++i) {
            ASSERT_EQ(out[i], 0.0f) << "frame " << i << " at " << rate;
        }
        for (std::size_t i = 0; i < ref.size(); ++i) {
            // Exact equality, not a tolerance: the plug-in at velocity 127 must give the very
            // floats the core renders.
            ASSERT_EQ(out[100 + i], ref[i]) << "frame " << 100 + i << " at " << rate;
        }
        for (std::size_t i = 100 + ref.size(); i < total; ++i) {
            ASSERT_EQ(out[i], 0.0f) << "frame " << i << " after the sound, at " << rate;
        }
    }
}

TEST(KitPlugin, playsAsTheControlsAndMessagesSay) {
    constexpr std::int32_t rate = 48000;
    // Rendered once and reused by every case; each case gets a fresh host so no voice or pad
    // carries over.
    const std::vector<float> ref = CoreRender(Kick, rate);
    const std::size_t n = ref.size() + 2000;
    struct Case {
        const char* Name;
        std::string PadFile;
        float BaseNote;
        Midi Events;
        std::vector<float> Expected;
    };
    // Expected output for the cases where nothing must sound at all.
    const std::vector<float> silence(n, 0.0f);
    // 32 voices started on frames 0..31, then a 33rd at 200: the oldest fades out over the
    // next 64 frames (not compared) and is gone after them.
    Midi stealing;
    std::vector<float> all32(n, 0.0f);
    std::vector<float> after(n, 0.0f);
    // The notes go on MIDI channel 10 (status 0x99); all32 sums all 32 voices, after leaves out
    // the one at frame 0, which is the one to be stolen.
    for (std::uint32_t k = 0; k < 32; ++k) {
        stealing.push_back({k, {0x99, 36, 127}});
        all32 = Sum(all32, Placed(ref, k, n));
        if (k > 0) {
            after = Sum(after, Placed(ref, k, n));
        }
    }
    stealing.push_back({200, {0x99, 36, 127}});
    // The 33rd voice at frame 200 is part of what must sound once the stolen voice is gone.
    after = Sum(after, Placed(ref, 200, n));
    std::vector<float> stolen(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Traced: frame 150 expects all32, frame 230 lies in the fade window 200 to 263 and holds
        // NaN so it is skipped, frame 264 expects after.
        stolen[i] = i < 200 ? all32[i] : (i < 200 + 64 ? NAN : after[i]);
    }
    // Each case names its pad file, base note, events and expected output: velocity 64 gives
    // 64/127, about 0.504, of the full render; CC 123 on channel 4 (0xB3) and CC 120 on channel 1
    // cut the voice at once, so the expectation is the reference truncated to 1000 and 700 frames;
    // with base note 40, note 36 lies below the map, 40 plays pad 0 and 56, which is 40 plus 16,
    // lies past the 16 pads.
    const std::vector<Case> cases = {
        {"two overlapping notes sum",
         Kick,
         36,
         {{10, {0x90, 36, 127}}, {300, {0x90, 36, 127}}},
         Sum(Placed(ref, 10, n), Placed(ref, 300, n))},
        {"velocity 64 scales by 64/127",
         Kick,
         36,
         {{0, {0x90, 36, 64}}},
         Placed(ref, 0, n, static_cast<float>(64.0 / 127.0))},
        {"note-off is ignored",
         Kick,
         36,
         {{0, {0x90, 36, 127}}, {500, {0x80, 36, 0}}},
         Placed(ref, 0, n)},
        {"note-on with velocity 0 starts nothing", Kick, 36, {{0, {0x90, 36, 0}}}, silence},
        {"CC 123 silences",
         Kick,
         36,
         {{0, {0x90, 36, 127}}, {1000, {0xB3, 123, 0}}},
         Placed(std::vector<float>(ref.begin(), ref.begin() + 1000), 0, n)},
        {"CC 120 silences",
         Kick,
         36,
         {{0, {0x90, 36, 127}}, {700, {0xB0, 120, 0}}},
         Placed(std::vector<float>(ref.begin(), ref.begin() + 700), 0, n)},
        {"a missing file gives silence",
         std::string(EXAMPLES_DIR) + "/no-such.ktu",
         36,
         {{0, {0x90, 36, 127}}},
         silence},
        {"a WAV file is not a sound",
         std::string(EXAMPLES_DIR) + "/samples/knock.wav",
         36,
         {{0, {0x90, 36, 127}}},
         silence},
        {"the base note moves the map",
         Kick,
         40,
         {{0, {0x90, 36, 127}}, {50, {0x90, 40, 127}}, {60, {0x90, 56, 127}}},
         Placed(ref, 50, n)},
        {"the oldest of 32 voices gives way", Kick, 36, stealing, stolen},
    };
    for (const Case& c : cases) {
        Lv2Host host(rate);
        ASSERT_TRUE(host.Ready());
        // The base note is set before the pads load, so it is already in force when the events
        // arrive.
        host.BaseNote = c.BaseNote;
        LoadPads(host, {{0, c.PadFile}});
        // The looser 1e-5 applies only to the stealing case, its 33 events being the only list
        // over 10, where up to 32 voices are added together.
        ExpectSamples(host.Render(static_cast<std::uint32_t>(n), c.Events), c.Expected, c.Name,
                      c.Events.size() > 10 ? 1e-5f : 1e-6f);
    }
}

// The body of a patch:Set object with one property and one value, laid out by hand so a
// test can make any part of it wrong.
std::vector<std::uint8_t> PatchSetBody(Lv2Host& host, const std::string& propertyUri,
                                       LV2_URID valueType, const std::string& valueBytes,
                                       std::uint32_t claimedSize) {
    // Built byte by byte in host byte order, as the plug-in reads the atom in memory.
    std::vector<std::uint8_t> body;
    const auto put32 = [&](std::uint32_t v) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v);
        body.insert(body.end(), bytes, bytes + 4);
    };
    // Rounds the size up to a multiple of 8, the alignment of properties in an atom object: 28
    // becomes 32, 32 stays 32.
    const auto pad8 = [&] { body.resize((body.size() + 7) & ~std::size_t{7}, 0); };
    // The object body opens with its id and its type, patch:Set.
    put32(0); // id
    put32(host.Urid("http://lv2plug.in/ns/ext/patch#Set"));
    // First property: key patch:property, then a URID atom holding the pad's property URI; header
    // 8 bytes plus 20 bytes of property makes 28, padded to 32.
    put32(host.Urid("http://lv2plug.in/ns/ext/patch#property")); // key
    put32(0);                                                    // context
    put32(sizeof(LV2_URID));
    put32(host.Urid("http://lv2plug.in/ns/ext/atom#URID"));
    put32(host.Urid(propertyUri));
    pad8();
    // Second property: key patch:value with an atom header whose size is claimedSize, which a case
    // may set to differ from the bytes that follow.
    put32(host.Urid("http://lv2plug.in/ns/ext/patch#value"));
    put32(0);
    put32(claimedSize);
    put32(valueType);
    // Only the string's own bytes are copied; a terminating zero is present only if the caller put
    // it in the string.
    body.insert(body.end(), valueBytes.begin(), valueBytes.end());
    pad8();
    return body;
}

TEST(KitPlugin, malformedMessagesLeaveThePadAsItWas) {
    // The message bodies are built with the probe's URIDs and then sent to fresh hosts, so the
    // test relies on each host mapping the same URIs to the same numbers.
    Lv2Host probe(48000);
    const LV2_URID path = probe.Urid("http://lv2plug.in/ns/ext/atom#Path");
    const LV2_URID integer = probe.Urid("http://lv2plug.in/ns/ext/atom#Int");
    const std::string pad1 = "http://www.kettrik.example/plugins/kit#pad1";
    const std::string snare = std::string(EXAMPLES_DIR) + "/snare.ktu";
    // A path atom carries its terminating zero, so this is the well-formed value the cases alter.
    const std::string snareText = snare + '\0';
    const auto size = [](const std::string& s) { return static_cast<std::uint32_t>(s.size()); };
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Body;
    } cases[] = {
        {"a value that is not a path", PatchSetBody(probe, pad1, integer, "\x07\0\0\0", 4)},
        {"a path without its terminating zero",
         PatchSetBody(probe, pad1, path, snare, size(snare))},
        {"a property that is not a pad",
         PatchSetBody(probe, "http://www.kettrik.example/plugins/kit#pad17", path, snareText,
                      size(snareText))},
        {"a value longer than the message", PatchSetBody(probe, pad1, path, snareText, 4000)},
        {"a path longer than any file name",
         PatchSetBody(probe, pad1, path, std::string(5000, 'x') + '\0', 5001)},
    };
    // What pad 0 must still play after each malformed message: the kick loaded before it.
    const std::vector<float> kick = CoreRender(Kick, 48000);
    for (const auto& c : cases) {
        Lv2Host host(48000);
        ASSERT_TRUE(host.Ready());
        // The kick goes on pad 0 first, so any change by the malformed message would show in the
        // render.
        LoadPads(host, {{0, Kick}});
        host.AddEvent(0, host.Urid("http://lv2plug.in/ns/ext/atom#Object"), c.Body.data(),
                      static_cast<std::uint32_t>(c.Body.size()));
        // A note-on missing its velocity byte, sent in the same block after the malformed message;
        // if it started a voice the render below would hold two kicks.
        const std::uint8_t shortNote[2] = {0x90, 36};
        host.AddEvent(0, host.Urid("http://lv2plug.in/ns/ext/midi#MidiEvent"), shortNote, 2);
        host.RunBlock();
        // Equal to one kick exactly: the pad kept its sound and neither the bad message nor the
        // short note started anything.
        EXPECT_EQ(host.Render(static_cast<std::uint32_t>(kick.size()), {{0, {0x90, 36, 127}}}),
                  kick)
            << c.Name;
        // Only the path too long for the worker's queue is answered, and said so.
        const bool refused = c.Body.size() > 5000;
        // Every other malformed message must pass without any reply; the refused one gives exactly
        // one message naming pad 1, counted from 1.
        EXPECT_EQ(host.Messages(),
                  refused ? std::vector<std::string>{"a path longer than 2048 bytes was refused "
                                                     "on pad 1"}
                          : std::vector<std::string>{})
            << c.Name;
        if (refused) {
            EXPECT_EQ(host.PadPaths().at(0), Kick) << "the pad keeps its sound";
        }
    }
}

// An empty path must clear the pad: a note afterwards gives exact silence, and the reply reports
// the path as empty.
TEST(KitPlugin, anEmptyPathEmptiesThePad) {
    Lv2Host host(48000);
    ASSERT_TRUE(host.Ready());
    LoadPads(host, {{0, Kick}});
    LoadPads(host, {{0, ""}});
    const std::vector<float> out = host.Render(4096, {{0, {0x90, 36, 127}}});
    EXPECT_EQ(out, std::vector<float>(4096, 0.0f));
    // The pad paths are only known after asking and running a block for the reply.
    host.GetPads();
    host.RunBlock();
    EXPECT_EQ(host.PadPaths().at(0), "");
}

TEST(KitPlugin, repliesWithEachPadsFileAndKeepsItThroughSaveAndRestore) {
    // The kit lives in a folder of its own: saving links to the files from the session, and
    // nothing of the source tree is handed to the host's state code.
    test::TempDir kitDir;
    test::TempDir sessionDir;
    const std::string kick = kitDir.File("kick.ktu");
    const std::string snare = kitDir.File("snare.ktu");
    // A sound with its sample in a folder beside it, named relative to the sound file: the
    // session holds a link to the sound, and the sample is found beside the real file.
    const std::string knock = kitDir.File("sample_knock.ktu");
    // Copies keep the session from pointing into the source tree, as the comment above says.
    std::filesystem::copy_file(Kick, kick);
    std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/snare.ktu", snare);
    std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/sample_knock.ktu", knock);
    std::filesystem::create_directory(kitDir.File("samples"));
    std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/samples/knock.wav",
                               kitDir.File("samples/knock.wav"));
    const std::string missing = kitDir.File("gone.ktu");
    Lv2Host host(48000);
    ASSERT_TRUE(host.Ready());
    // Pad index 5 holds a file that does not exist, so the missing-file report can be checked;
    // index 4 holds the sound with a relative sample.
    LoadPads(host, {{0, kick}, {2, snare}, {4, knock}, {5, missing}});
    host.GetPads();
    host.RunBlock();
    EXPECT_EQ(host.PadPaths().at(0), kick);
    EXPECT_EQ(host.PadPaths().at(2), snare);
    EXPECT_EQ(host.PadPaths().at(5), missing); // remembered, so the kit survives a moved file
    // The missing file is reported, in a reply and in the host's log.
    const auto mentions = [](const std::vector<std::string>& lines, const std::string& what) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(what) != std::string::npos;
        });
    };
    EXPECT_TRUE(mentions(host.Messages(), missing + ": no such file"));
    // The log counts pads from 1, so index 5 appears as pad 6.
    EXPECT_TRUE(mentions(host.LogLines(), "pad 6: " + missing + ": no such file"));
    EXPECT_FALSE(mentions(host.Messages(), knock)); // all is well there

    // Pad 1 was never set; it must come back empty after the restore as well.
    EXPECT_EQ(host.PadPaths().at(1), "");
    // Gain, level, pan and choke are given values away from their defaults so that saving and
    // restoring them is visible.
    host.Gain = -6.0f;
    host.Level[2] = -12.5f;
    host.Pan[2] = 0.25f;
    host.Choke[0] = 3.0f;
    ASSERT_TRUE(host.SaveState(sessionDir.Path()));

    Lv2Host reopened(48000); // the session opened again
    ASSERT_TRUE(reopened.Ready());
    // The reopened host uses the other event buffer alignment.
    reopened.EventBufferShift = 4;
    // Pad 1 gets a sound before the restore, which must leave it empty again as the saved kit had
    // it.
    LoadPads(reopened, {{1, snare}}); // whatever it held is replaced by the saved kit
    ASSERT_TRUE(reopened.RestoreStateFile(sessionDir.File("state.ttl")));
    reopened.GetPads();
    reopened.RunBlock();
    EXPECT_EQ(reopened.Gain, -6.0f);
    EXPECT_EQ(reopened.Level, host.Level);
    EXPECT_EQ(reopened.Pan, host.Pan);
    EXPECT_EQ(reopened.Choke, host.Choke);
    for (int pad = 0; pad < 16; ++pad) {
        const std::string& before = host.PadPaths().at(pad);
        const std::string& after = reopened.PadPaths().at(pad);
        // The host may hand back its link to the file in the session instead of the file,
        // also for a file that is gone (a dangling link that works when the file is back).
        const auto target = [](const std::string& p) {
            namespace fs = std::filesystem;
            std::error_code error;
            // A path that is not a link, or whose check fails, is compared as it is.
            if (!fs::is_symlink(p, error)) {
                return p;
            }
            // A relative link target is joined to the link's folder; an absolute target replaces
            // that folder under path's operator/, and the result is normalised.
            return (fs::path(p).parent_path() / fs::read_symlink(p, error))
                .lexically_normal()
                .string();
        };
        EXPECT_EQ(target(after), before) << "pad " << pad + 1;
    }
    // With base note 36 these notes reach pads 0, 1, 2, 5 and 4: kick, the empty pad, snare at its
    // changed level and pan, the missing file, and the knock.
    const Midi kit = {{0, {0x90, 36, 127}},
                      {10, {0x90, 37, 127}},
                      {20, {0x90, 38, 127}},
                      {30, {0x90, 41, 127}},
                      {40, {0x90, 40, 127}}};
    const std::vector<float> played = host.Render(30000, kit);
    // The whole mix, with gain, level and pan, must be identical in the original and the reopened
    // host.
    EXPECT_EQ(reopened.Render(30000, kit), played);
    // Guards that the mix is not silent, so the equality above compares real sound.
    EXPECT_GT(*std::max_element(played.begin(), played.end()), 0.5f);
    // The knock alone, reopened, as the core renders it with its sample.
    reopened.Gain = 0.0f;
    const std::vector<float> knockRef =
        CoreRender(std::string(EXAMPLES_DIR) + "/sample_knock.ktu", 48000);
    // Note 40 plays pad 4, the knock, restored from the session and finding its sample beside the
    // real file in the kit folder.
    EXPECT_EQ(reopened.Render(static_cast<std::uint32_t>(knockRef.size()), {{0, {0x90, 40, 127}}}),
              knockRef);
}

// The bundle where LV2_PATH leads, or a copy of it in a private folder such as ~/.lv2.
void ExpectExampleKit(const std::string& lv2Path, const std::string& where) {
    // The caller's LV2_PATH is kept; an unset variable is kept as an empty string.
    const std::string saved = std::getenv("LV2_PATH") != nullptr ? std::getenv("LV2_PATH") : "";
    // The given path applies only while the host is constructed and finds the plug-in, then the
    // old value is set back.
    setenv("LV2_PATH", lv2Path.c_str(), 1);
    Lv2Host host(48000);
    setenv("LV2_PATH", saved.c_str(), 1);
    ASSERT_TRUE(host.Ready()) << where;
    LilvNode* presetClass = lilv_new_uri(host.World(), "http://lv2plug.in/ns/ext/presets#Preset");
    // The presets are found as resources related to the plug-in; exactly one must exist.
    LilvNodes* presets = lilv_plugin_get_related(host.Plugin(), presetClass);
    lilv_node_free(presetClass);
    ASSERT_EQ(lilv_nodes_size(presets), 1u) << where;
    const std::string uri = lilv_node_as_uri(lilv_nodes_get(presets, lilv_nodes_begin(presets)));
    lilv_nodes_free(presets);
    // Set to 60 so that restoring the preset must visibly move the base note to 36.
    host.BaseNote = 60.0f;
    ASSERT_TRUE(host.RestorePreset(uri)) << where;
    EXPECT_EQ(host.BaseNote, 36.0f) << where;
    // Pads 6 and 10 are notes 42 and 46 at base 36; both must be in choke group 1 and every other
    // pad in none.
    std::array<float, 16> hats{};
    hats[6] = 1.0f;  // the closed hat, note 42
    hats[10] = 1.0f; // the open hat, note 46
    EXPECT_EQ(host.Choke, hats) << where;
    host.GetPads();
    host.RunBlock();
    const struct {
        int Note;
        const char* File;
    } expected[] = {{36, "kick.ktu"},    {37, "rimshot.ktu"},      {38, "snare.ktu"},
                    {39, "clap.ktu"},    {40, "sample_knock.ktu"}, {42, "hat_closed.ktu"},
                    {45, "tom_low.ktu"}, {46, "hat_open.ktu"},     {48, "tom_high.ktu"},
                    {51, "cowbell.ktu"}};
    for (const auto& e : expected) {
        // The pad index is the note minus the base note 36.
        const std::string& path = host.PadPaths().at(e.Note - 36);
        EXPECT_EQ(std::filesystem::path(path).filename(), e.File) << e.Note << where;
        EXPECT_TRUE(std::filesystem::exists(path)) << path << where;
        // Each preset sound must play exactly as the core renders the file the pad points at.
        const std::vector<float> ref = CoreRender(path, 48000);
        const std::vector<float> out =
            host.Render(static_cast<std::uint32_t>(ref.size()),
                        {{0, {0x90, static_cast<std::uint8_t>(e.Note), 127}}});
        EXPECT_EQ(out, ref) << e.File << where;
    }
    // Counts every pad with a path, including those not listed above.
    int filled = 0;
    for (const auto& [pad, path] : host.PadPaths()) {
        filled += path.empty() ? 0 : 1;
    }
    EXPECT_EQ(filled, 13) << where; // every example sound has a pad
    // No reply at all: every file the preset names was found.
    EXPECT_EQ(host.Messages(), std::vector<std::string>{}) << where;
}

TEST(KitPlugin, exampleKitPresetPutsTheExampleSoundsOnTheirNotes) {
    const char* lv2Path = std::getenv("LV2_PATH");
    ASSERT_NE(lv2Path, nullptr);
    // First the bundle where LV2_PATH points in the build.
    ExpectExampleKit(lv2Path, " (build tree)");
    // A private copy, as the README tells users to make one.
    test::TempDir home;
    // The bundle folder inside LV2_PATH, copied whole into a private .lv2 folder in a temporary
    // home.
    const std::string bundle = std::string(lv2Path) + "/kettrik-orvalene.lv2";
    std::filesystem::create_directories(home.File(".lv2"));
    std::filesystem::copy(bundle, home.File(".lv2/kettrik-orvalene.lv2"),
                          std::filesystem::copy_options::recursive);
    // The same checks against the copy, with LV2_PATH pointing only at the private folder.
    ExpectExampleKit(home.File(".lv2"), " (private copy)");
}

TEST(KitPlugin, aRelativeSampleIsFoundBesideTheSoundFile) {
    // A host's working folder has nothing to do with the kit.
    const auto folder = std::filesystem::current_path();
    // The working folder is the root while the host is made and loads the pad, so a lookup
    // relative to it could not find the sample.
    std::filesystem::current_path("/");
    Lv2Host host(44100);
    ASSERT_TRUE(host.Ready());
    const std::string knock = std::string(EXAMPLES_DIR) + "/sample_knock.ktu";
    LoadPads(host, {{0, knock}});
    // The working folder is set back before the reference is rendered.
    std::filesystem::current_path(folder);
    auto sound = std::make_unique<Sound>();
    LoadSound(knock, *sound);
    // The reference names the sample by its full path, so it does not depend on where relative
    // names are looked up.
    SetText(sound->Oscillators[0].WavFile, std::string(EXAMPLES_DIR) + "/samples/knock.wav");
    NoiseGenerator noise;
    sound->SampleFrequency = 44100;
    // A limit of 1 << 30 frames, 1073741824, puts no practical cap on this render.
    const std::vector<float> ref = RenderToBuffer(*sound, noise, 1 << 30);
    EXPECT_EQ(host.Render(static_cast<std::uint32_t>(ref.size()), {{0, {0x90, 36, 127}}}), ref);
}

TEST(KitPlugin, aReplacedVoiceFadesOutOver64Samples) {
    constexpr std::int32_t rate = 48000;
    const std::vector<float> kick = CoreRender(Kick, rate);
    const std::string snare = std::string(EXAMPLES_DIR) + "/snare.ktu";
    test::TempDir stateDir;
    {
        Lv2Host saver(rate);
        ASSERT_TRUE(saver.Ready());
        LoadPads(saver, {{0, snare}});
        ASSERT_TRUE(saver.SaveState(stateDir.Path()));
    }
    const struct {
        const char* Name;
        std::function<void(Lv2Host&)> Replace;
    } cases[] = {
        {"a new file for the sounding pad",
         [&](Lv2Host& h) {
             LoadPads(h, {{0, snare}});
         }},
        {"a state restored while it sounds",
         [&](Lv2Host& h) { ASSERT_TRUE(h.RestoreStateFile(stateDir.File("state.ttl"))); }},
    };
    for (const auto& c : cases) {
        Lv2Host host(rate);
        ASSERT_TRUE(host.Ready());
        LoadPads(host, {{0, Kick}});
        // The kick starts at frame 0 and plays for the first 1024 frames.
        host.Render(1024, {{0, {0x90, 36, 127}}});
        c.Replace(host); // one block more of the kick, then the new sound is in place
        // The fade starts where the kick has got to: 1024 frames, then the one block the
        // replacement runs.
        const std::size_t at = 1024 + Lv2Host::BlockFrames;
        // No new note: all that sounds after the replacement is the old voice fading out.
        const std::vector<float> out = host.Render(512);
        for (std::size_t i = 0; i < 64; ++i) {
            // Frame i of the fade is scaled by (64 - i) / 65: frame 0 by 64/65, about 0.985, frame
            // 63 by 1/65, and frame 64 onward is silent.
            const float expected = kick[at + i] * static_cast<float>(64 - i) / 65.0f;
            EXPECT_NEAR(out[i], expected, 1e-6f) << c.Name << ", frame " << i << " of the fade";
        }
        for (std::size_t i = 64; i < out.size(); ++i) {
            ASSERT_EQ(out[i], 0.0f) << c.Name << ", frame " << i << " after the replacement";
        }
    }
}

TEST(KitPlugin, theMainMixAndEachPadsDirectOutput) {
    constexpr std::int32_t rate = 48000;
    const std::string snare = std::string(EXAMPLES_DIR) + "/snare.ktu";
    const std::vector<float> kick = CoreRender(Kick, rate);
    const std::vector<float> snareRef = CoreRender(snare, rate);
    const std::size_t n = std::max(kick.size(), snareRef.size()) + 1000;
    Lv2Host host(rate);
    ASSERT_TRUE(host.Ready());
    // Pads 0 and 2 are notes 36 and 38.
    LoadPads(host, {{0, Kick}, {2, snare}});
    const Lv2Host::Outputs out = host.RenderOutputs(static_cast<std::uint32_t>(n),
                                                    {{0, {0x90, 36, 127}}, {300, {0x90, 38, 127}}});
    // Centred, the main mix holds each pad as rendered, on both sides.
    const std::vector<float> mix = Sum(Placed(kick, 0, n), Placed(snareRef, 300, n));
    ExpectSamples(out.Left, mix, "main left");
    ExpectSamples(out.Right, mix, "main right");
    ExpectSamples(out.Pads[0], Placed(kick, 0, n), "pad 1's direct output");
    ExpectSamples(out.Pads[2], Placed(snareRef, 300, n), "pad 3's direct output");
    // Pads with no sound, and pad 1 that lies between the two played ones, must give exact silence
    // on their own outputs.
    for (int pad : {1, 3, 15}) {
        ExpectSamples(out.Pads[static_cast<std::size_t>(pad)], std::vector<float>(n, 0.0f),
                      "a silent pad's direct output");
    }
}

TEST(KitPlugin, eachPadsLevelAndPan) {
    constexpr std::int32_t rate = 48000;
    const std::vector<float> kick = CoreRender(Kick, rate);
    const auto n = static_cast<std::uint32_t>(kick.size() + 500);
    const struct {
        float LevelDb;
        float Pan;
        // The pan maps to the angle as (pan + 1) times pi/4: -1 to 0, -0.5 to pi/8, 0.5 to 3pi/8,
        // 1 to pi/2.
        double Angle; // of the equal-power law, 0 (left) to pi/2 (right)
    } cases[] = {
        {0.0f, -1.0f, 0.0},
        {-6.0f, -0.5f, std::numbers::pi / 8},
        {3.0f, 0.5f, 3 * std::numbers::pi / 8},
        {-60.0f, 1.0f, std::numbers::pi / 2},
    };
    for (const auto& c : cases) {
        Lv2Host host(rate);
        ASSERT_TRUE(host.Ready());
        LoadPads(host, {{0, Kick}});
        host.Level[0] = c.LevelDb;
        host.Pan[0] = c.Pan;
        host.Gain = -6.0f; // the main mix's gain: not on the direct outputs
        const Lv2Host::Outputs out = host.RenderOutputs(n, {{0, {0x90, 36, 127}}});
        // Decibels to a linear factor: -6 dB gives 10 to the -0.3, about 0.501; 3 dB about 1.413.
        const double level = std::pow(10.0, c.LevelDb / 20.0);
        const double gain = std::pow(10.0, -6.0 / 20.0);
        std::vector<float> direct(n, 0.0f);
        std::vector<float> left(n, 0.0f);
        std::vector<float> right(n, 0.0f);
        for (std::size_t i = 0; i < kick.size(); ++i) {
            // The direct output carries the pad's level only, without pan or the main gain.
            direct[i] = static_cast<float>(kick[i] * level);
            // Equal-power pan scaled by sqrt(2) so a centred pad keeps unity on each side; at
            // angle 0, left gets sqrt(2) times level and gain, and right gets 0.
            left[i] =
                static_cast<float>(kick[i] * level * gain * std::sqrt(2.0) * std::cos(c.Angle));
            right[i] =
                static_cast<float>(kick[i] * level * gain * std::sqrt(2.0) * std::sin(c.Angle));
        }
        const std::string what =
            "level " + std::to_string(c.LevelDb) + " dB, pan " + std::to_string(c.Pan);
        // The looser 1e-5 covers the different order of multiplications on the two sides.
        ExpectSamples(out.Pads[0], direct, what + ", direct output", 1e-5f);
        ExpectSamples(out.Left, left, what + ", left", 1e-5f);
        ExpectSamples(out.Right, right, what + ", right", 1e-5f);
    }
}

TEST(KitPlugin, aPadEndsTheOtherPadsOfItsChokeGroup) {
    constexpr std::int32_t rate = 48000;
    const std::string closed = std::string(EXAMPLES_DIR) + "/hat_closed.ktu";
    const std::string open = std::string(EXAMPLES_DIR) + "/hat_open.ktu";
    const std::vector<float> closedRef = CoreRender(closed, rate);
    const std::vector<float> openRef = CoreRender(open, rate);
    const std::size_t at = 2000; // the closed hat, while the open one rings
    // The open hat must still sound 1000 frames past the closed hat's note, so the cut is visible.
    ASSERT_GT(openRef.size(), at + 1000);
    const std::size_t n = std::max(openRef.size(), at + closedRef.size()) + 500;
    // 240 frames at 48000 per second.
    constexpr std::size_t fade = 240; // 5 ms
    std::vector<float> choked(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        // Traced with k = i - at: frame k = 0 of the fade is scaled by 240/241, k = 239 by 1/241,
        // and from k = 240 the open hat is gone.
        const float openPart =
            i < at ? openRef[i]
                   : (i < at + fade ? openRef[i] * static_cast<float>(fade - (i - at)) /
                                          static_cast<float>(fade + 1)
                                    : 0.0f);
        // The closed hat plays unfaded from its note until its render ends.
        const float closedPart = i >= at && i - at < closedRef.size() ? closedRef[i - at] : 0.0f;
        choked[i] = openPart + closedPart;
    }
    // Both hats sounding in full, for the cases where nothing is choked.
    const std::vector<float> both = Sum(Placed(openRef, 0, n), Placed(closedRef, at, n));
    const struct {
        const char* Name;
        float ClosedGroup, OpenGroup;
        std::vector<float> Expected;
    } cases[] = {
        {"both hats in group 1", 1.0f, 1.0f, choked},
        {"no groups", 0.0f, 0.0f, both},
        {"different groups", 1.0f, 2.0f, both},
        {"only the open hat in a group", 0.0f, 1.0f, both},
    };
    for (const auto& c : cases) {
        Lv2Host host(rate);
        ASSERT_TRUE(host.Ready());
        // Pads 6 and 10 are notes 42 and 46 at the default base note.
        LoadPads(host, {{6, closed}, {10, open}});
        host.Choke[6] = c.ClosedGroup;
        host.Choke[10] = c.OpenGroup;
        const std::vector<float> out =
            host.Render(static_cast<std::uint32_t>(n),
                        {{0, {0x90, 46, 127}}, {static_cast<std::uint32_t>(at), {0x90, 42, 127}}});
        ExpectSamples(out, c.Expected, c.Name, 1e-5f);
    }
}

TEST(KitPlugin, hostsConnectTheMainMixFirstAndShowEachPadsOutput) {
    Lv2Host host(48000);
    ASSERT_TRUE(host.Ready());
    LilvWorld* world = host.World();
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* output = lilv_new_uri(world, LV2_CORE__OutputPort);
    LilvNode* group = lilv_new_uri(world, LV2_PORT_GROUPS__group);
    LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    std::vector<std::string> symbols;
    std::vector<std::string> labels;
    // Only ports that are both audio and output are kept, in port index order, so the first two
    // found must be the main pair.
    for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(host.Plugin()); ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(host.Plugin(), i);
        if (!lilv_port_is_a(host.Plugin(), port, audio) ||
            !lilv_port_is_a(host.Plugin(), port, output)) {
            continue;
        }
        symbols.emplace_back(lilv_node_as_string(lilv_port_get_symbol(host.Plugin(), port)));
        LilvNode* g = lilv_port_get(host.Plugin(), port, group);
        // Every audio output must name a group, and its label is read from that group in the
        // world.
        ASSERT_NE(g, nullptr) << symbols.back();
        LilvNode* name = lilv_world_get(world, g, label, nullptr);
        labels.emplace_back(name != nullptr ? lilv_node_as_string(name) : "");
        lilv_node_free(name);
        lilv_node_free(g);
    }
    for (LilvNode* node : {audio, output, group, label}) {
        lilv_node_free(node);
    }
    // Two main outputs plus one for each of the 16 pads.
    ASSERT_EQ(symbols.size(), 18u);
    EXPECT_EQ(symbols[0], "out_l");
    EXPECT_EQ(symbols[1], "out_r");
    EXPECT_EQ(labels[0], "Main");
    for (int pad = 1; pad <= 16; ++pad) {
        // Pad p's output comes at index p + 1, after the main pair.
        EXPECT_EQ(symbols[static_cast<std::size_t>(pad + 1)], "out_pad" + std::to_string(pad));
        EXPECT_EQ(labels[static_cast<std::size_t>(pad + 1)], "Pad " + std::to_string(pad));
    }
}

TEST(KitPlugin, namesEachPadsNoteAfterItsSound) {
    test::TempDir dir;
    // A file name with &, < and >, so the escaping of the note-name document is checked.
    const std::string odd = dir.File("tom & <rim>.ktu");
    std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/rimshot.ktu", odd);
    Lv2Host host(48000);
    ASSERT_TRUE(host.Ready());
    LoadPads(host, {{0, Kick}, {6, std::string(EXAMPLES_DIR) + "/hat_closed.ktu"}, {15, odd}});
    host.RunBlock();
    EXPECT_GE(host.NoteNameUpdates(), 1);
    // Keeps each line naming a note, from its first '<' on, so indentation does not matter.
    const auto notes = [&host] {
        std::vector<std::string> lines;
        std::istringstream document(host.NoteNames());
        for (std::string line; std::getline(document, line);) {
            if (line.find("<Note ") != std::string::npos) {
                lines.push_back(line.substr(line.find('<')));
            }
        }
        return lines;
    };
    // Only pads with sounds are named, each note being the base note plus the pad: 36 + 0, 36 + 6
    // = 42, 36 + 15 = 51, named with the file name less its extension.
    EXPECT_EQ(notes(), (std::vector<std::string>{
                           R"(<Note Number="36" Name="36 kick"/>)",
                           R"(<Note Number="42" Name="42 hat_closed"/>)",
                           R"(<Note Number="51" Name="51 tom &amp; &lt;rim&gt;"/>)",
                       }));
    // A new sound on a pad, and the base note moved: the host hears of each, the names follow.
    const int before = host.NoteNameUpdates();
    LoadPads(host, {{0, std::string(EXAMPLES_DIR) + "/snare.ktu"}});
    // Replacing the sound on a pad must send the host at least one update.
    EXPECT_GT(host.NoteNameUpdates(), before);
    const int moved = host.NoteNameUpdates();
    // A new base note of 48 moves every note by 12: 48, 54 and 63.
    host.BaseNote = 48.0f;
    host.RunBlock();
    EXPECT_GT(host.NoteNameUpdates(), moved);
    EXPECT_EQ(notes(), (std::vector<std::string>{
                           R"(<Note Number="48" Name="48 snare"/>)",
                           R"(<Note Number="54" Name="54 hat_closed"/>)",
                           R"(<Note Number="63" Name="63 tom &amp; &lt;rim&gt;"/>)",
                       }));
    // The document names its model after the plug-in.
    EXPECT_NE(host.NoteNames().find("<Model>Kettrik Orvalene Kit "), std::string::npos);
}

// Gives a file a modification time of its own, as a save a second later would.
void Touch(const std::string& path, int seconds) {
    namespace fs = std::filesystem;
    // Adds to the file's current time instead of setting a clock time, so the move is the same
    // whenever the test runs.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

TEST(KitPlugin, aPadFollowsItsFilesWhenTheyChangeOnDisk) {
    constexpr std::int32_t rate = 48000;
    test::TempDir dir;
    namespace fs = std::filesystem;
    const std::string pad = dir.File("pad.ktu");
    const std::string knock = dir.File("sample_knock.ktu");
    fs::copy_file(Kick, pad);
    fs::copy_file(std::string(EXAMPLES_DIR) + "/sample_knock.ktu", knock);
    fs::create_directory(dir.File("samples"));
    const std::string wav = dir.File("samples/knock.wav");
    fs::copy_file(std::string(EXAMPLES_DIR) + "/samples/knock.wav", wav);
    // The sample edited: the second half of its bytes silenced, its size the same.
    const auto editSample = [&] {
        std::string bytes = test::ReadFileBytes(wav);
        // The second half of the bytes is zeroed, keeping the size, so only the content and time
        // show the edit.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end(), '\0');
        test::WriteFileBytes(wav, bytes);
        Touch(wav, 2);
    };
    const struct {
        const char* Name;
        std::string PadFile;
        std::function<void()> Change;
    } cases[] = {
        {"the sound saved again", pad,
         [&] {
             fs::copy_file(std::string(EXAMPLES_DIR) + "/snare.ktu", pad,
                           fs::copy_options::overwrite_existing);
             Touch(pad, 2);
         }},
        {"the sound replaced by another file (a new inode)", pad,
         [&] {
             fs::copy_file(std::string(EXAMPLES_DIR) + "/clap.ktu", dir.File("new.ktu"));
             // The rename replaces the pad's file with another file under the same name.
             fs::rename(dir.File("new.ktu"), pad);
         }},
        {"its WAV sample edited", knock, editSample},
    };
    for (const auto& c : cases) {
        Lv2Host host(rate);
        ASSERT_TRUE(host.Ready());
        LoadPads(host, {{0, c.PadFile}});
        // One second of audio, 48000 frames: with nothing changed the pad must not load again.
        host.Render(rate); // a second of audio: nothing changed, nothing is loaded again
        const int updates = host.NoteNameUpdates();
        // The loading itself counts as exactly one note-name update.
        EXPECT_EQ(updates, 1) << c.Name;
        const std::vector<float> before = CoreRender(c.PadFile, rate);
        c.Change();
        const std::vector<float> changed = CoreRender(c.PadFile, rate);
        // Guards that each change alters the render, so the test does not pass with a pad that
        // never reloads.
        ASSERT_NE(changed, before) << c.Name;
        // Half a second plus one block, 24000 frames and BlockFrames.
        host.Render(rate / 2 + Lv2Host::BlockFrames); // the next look at the files
        // Exactly one reload per change, not one per look.
        EXPECT_EQ(host.NoteNameUpdates(), updates + 1) << c.Name;
        // The pad now plays the changed file exactly as the core renders it.
        EXPECT_EQ(host.Render(static_cast<std::uint32_t>(changed.size()), {{0, {0x90, 36, 127}}}),
                  changed)
            << c.Name;
    }
}

// A sound that would render for seconds: 128 noisy oscillators that never end (the pad cuts
// it at its longest).
std::string WriteEndlessSound(const test::TempDir& dir) {
    auto sound = std::make_unique<Sound>();
    NewSound(*sound);
    // Every oscillator slot is used, each with its own frequency sweep and noise.
    sound->Count = MaxOscillators;
    for (int i = 0; i < MaxOscillators; ++i) {
        Oscillator& o = sound->Oscillators[i];
        o.Enabled = On;
        o.StartF = 100.0 + i;
        o.EndF = 200.0 + i;
        o.StartA = 0.001;
        o.EndA = 0.001;
        o.NoiseBW = 50.0;
        o.NoiseChangeRate = 10;
        // An end time of 1e12 seconds, far past any pad's longest length, so the render only stops
        // at the pad's cut.
        o.EndT = 1e12;
    }
    const std::string path = dir.File("endless.ktu");
    SaveSound(path, *sound);
    return path;
}

TEST(KitPlugin, aNewerRequestOrDeactivationCancelsARenderUnderWay) {
    test::TempDir dir;
    const std::string endless = WriteEndlessSound(dir);
    // The sound that must end up on pad 0 and play exactly.
    const std::vector<float> kick = CoreRender(Kick, 48000);
    // Uncancelled, the endless sound holds its worker for seconds (4 s in a release build, 15 s
    // in a sanitized one); cancelled, it lets go within a block of samples, milliseconds. The
    // wait tells the two apart with a wide margin either way.
    constexpr int patienceMs = 2000;
    {
        Lv2Host host(48000);
        ASSERT_TRUE(host.Ready());
        // From here requests run on a thread of their own, so a block can return while a render is
        // still under way and WaitForWorker is the way to know it is done.
        host.StartWorkerThread();
        host.SetPad(0, endless);
        host.RunBlock();
        // The newer request for the same pad comes one block after the endless one.
        host.SetPad(0, Kick); // the user picks another sound while the first one renders
        host.RunBlock();
        const auto start = std::chrono::steady_clock::now();
        // The worker must finish both requests within the patience, which it only can if the
        // endless render was cut short.
        ASSERT_TRUE(host.WaitForWorker(patienceMs));
        const auto waited = std::chrono::steady_clock::now() - start;
        host.RunBlock(); // the worker's responses reach the kit
        host.GetPads();
        host.RunBlock();
        // The newer request wins: pad 0 holds the kick, not the endless sound.
        EXPECT_EQ(host.PadPaths().at(0), Kick);
        EXPECT_EQ(host.Render(static_cast<std::uint32_t>(kick.size()), {{0, {0x90, 36, 127}}}),
                  kick);
        std::cout << "the superseded render and the new one took "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()
                  << " ms\n";
    }
    {
        Lv2Host host(48000);
        ASSERT_TRUE(host.Ready());
        host.StartWorkerThread();
        // Pad 1 is loaded first and waited for, so the worker is idle when the endless render
        // starts.
        LoadPads(host, {{1, Kick}});
        ASSERT_TRUE(host.WaitForWorker(patienceMs));
        // The endless render starts on pad 0, then the host deactivates while it runs.
        host.SetPad(0, endless);
        host.RunBlock();
        host.Deactivate(); // the host stops: it waits for its worker next
        const auto start = std::chrono::steady_clock::now();
        // Deactivation must free the worker within the patience, far sooner than the endless
        // render would take.
        ASSERT_TRUE(host.WaitForWorker(patienceMs));
        std::cout << "the worker was free "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count()
                  << " ms after deactivation\n";
        host.Activate();
        host.RunBlock(); // whatever the worker answered arrives; the cancelled pad is asked again
        host.GetPads();
        // The kick is requested again for pad 0 in the same block as the question.
        host.SetPad(0, Kick);
        host.RunBlock();
        EXPECT_EQ(host.PadPaths().at(0), "") << "the cancelled render never reached the pad";
        ASSERT_TRUE(host.WaitForWorker(patienceMs));
        host.RunBlock();
        host.GetPads();
        host.RunBlock();
        EXPECT_EQ(host.PadPaths().at(0), Kick);
        // Pad 1, loaded before all this, keeps its kick through the deactivation.
        EXPECT_EQ(host.PadPaths().at(1), Kick);
    }
}

} // namespace
} // namespace kettrik
