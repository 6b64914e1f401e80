// run() is called on the host's audio thread: it must never allocate, whatever it is sent.
// This program's operator new counts the allocations made while the plug-in's run() is on
// the stack (the plug-in's C++ code allocates through it).
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "lv2_host.h"

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;

} // namespace

void* operator new(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) {
        ++allocations;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace kettrik {
namespace {

TEST(KitPluginRun, neverAllocates) {
    const std::string examples = EXAMPLES_DIR;
    test::Lv2Host host(48000);
    ASSERT_TRUE(host.Ready());
    for (int pad = 0; pad < 16; ++pad) {
        host.SetPad(pad, examples + (pad % 2 == 0 ? "/kick.ktu" : "/clap.ktu"));
    }
    host.SetPad(5, examples + "/no-such.ktu"); // its reply carries a message
    host.RunBlock();
    // Choke groups, levels and pans in use; the hats' pads choke each other.
    for (std::size_t pad = 0; pad < 16; ++pad) {
        host.Choke[pad] = static_cast<float>(pad % 3);
        host.Pan[pad] = static_cast<float>(pad) / 8.0f - 1.0f;
        host.Level[pad] = -static_cast<float>(pad);
    }
    host.InRun = [](bool in) { counting = in; };

    // Every kind of event run() handles, with more notes than voices, chokes, a pad replaced
    // (its voices fade, the old render goes back to the worker), a path refused for its
    // length and a reply for every pad.
    for (std::uint8_t k = 0; k < 40; ++k) {
        host.Midi(k, 0x90, static_cast<std::uint8_t>(36 + k % 16),
                  static_cast<std::uint8_t>(k + 1));
    }
    host.SetPad(3, examples + "/snare.ktu", 50);
    host.SetPad(4, std::string(4000, 'x'), 55);
    host.GetPads(60);
    host.Midi(70, 0x80, 36, 0);
    host.RunBlock();
    host.Gain = -12.0f;
    host.BaseNote = 40.0f;
    host.Render(48000, {{100, {0x90, 40, 127}},
                        {200, {0x90, 43, 127}},
                        {5000, {0xB0, 123, 0}},
                        {6000, {0x99, 41, 64}}});
    host.Pan[3] = 0.3f; // the pan's gains worked out again
    host.Level[3] = -3.0f;
    host.Render(1024, {{0, {0x90, 39, 127}}});
    host.InRun = nullptr;
    EXPECT_EQ(allocations, 0u);
}

} // namespace
} // namespace kettrik
