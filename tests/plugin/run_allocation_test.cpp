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
    host.RunBlock();
    host.InRun = [](bool in) { counting = in; };

    // Every kind of event run() handles, with more notes than voices, a pad replaced (the old
    // render goes back to the worker) and a reply for every pad.
    for (std::uint8_t k = 0; k < 40; ++k) {
        host.Midi(k, 0x90, static_cast<std::uint8_t>(36 + k % 16),
                  static_cast<std::uint8_t>(k + 1));
    }
    host.SetPad(3, examples + "/snare.ktu", 50);
    host.GetPads(60);
    host.Midi(70, 0x80, 36, 0);
    host.RunBlock();
    host.Gain = -12.0f;
    host.BaseNote = 40.0f;
    host.Render(48000, {{100, {0x90, 40, 127}}, {5000, {0xB0, 123, 0}}, {6000, {0x99, 41, 64}}});
    host.InRun = nullptr;
    EXPECT_EQ(allocations, 0u);
}

} // namespace
} // namespace kettrik
