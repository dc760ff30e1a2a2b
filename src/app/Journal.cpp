/*
 * Writes a session as script lines, in the order things happened. Stepped frames are only counted;
 * the count goes out as one `frames N` line just before the next input or screen line, which keeps
 * each input on the frame that took it. Attach hooks the World's input, so the World has to
 * outlive the journal, whose destructor unhooks itself and closes the file.
 */
#include "app/Journal.h"

#include <charconv>

#include "engine/PercentEscape.h"
#include "engine/World.h"

namespace quenlit {

namespace {

// Shortest text that reads back as the same float, so a replayed touch lands on the same pixel.
std::string Num(float v) {
    // 32 characters are ample for the shortest form of a float; to_chars adds no terminator, so
    // the string is cut at r.ptr.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Pos(engine::Vec2 p) { return Num(p.x) + " " + Num(p.y); }

// Script words end at spaces and a '#' starts a comment, so those (and '%' and control
// bytes) travel as %XX.
std::string Escape(const std::string& text) {
    // The cast to unsigned char matters: bytes from 0x80 up, as in UTF-8 letters, compare as large
    // values and pass through unescaped.
    return engine::PercentEscaped(text, [](unsigned char c, std::size_t) { return c <= 0x20 || c == 0x7f || c == '%' || c == '#'; });
}

const char* KeyName(int key) {
    switch (static_cast<engine::Input::Key>(key)) {
        case engine::Input::Key::Back: return "back";
        case engine::Input::Key::Backspace: return "backspace";
        case engine::Input::Key::Enter: return "enter";
        case engine::Input::Key::ResetView: return "home";
    }
    return "back";
}

}  // namespace

std::string Journal::Line(const engine::Input::Event& e) {
    using K = engine::Input::Event::Kind;
    switch (e.kind) {
        case K::TouchDown: return "input touch down " + std::to_string(e.id) + " " + Pos(e.pos);
        case K::TouchMove: return "input touch move " + std::to_string(e.id) + " " + Pos(e.pos);
        case K::TouchUp: return "input touch up " + std::to_string(e.id) + " " + Pos(e.pos);
        case K::MouseMove: return "input mouse move " + Pos(e.pos);
        case K::MouseButton: return std::string("input mouse ") + (e.down ? "down " : "up ") + std::to_string(e.id);
        case K::MouseWheel: return "input wheel " + Num(e.amount);
        case K::Key: return std::string("input key ") + KeyName(e.id);
        case K::Text: return "input text " + (e.text.empty() ? std::string("\"\"") : Escape(e.text));
    }
    return {};
}

std::unique_ptr<Journal> Journal::Open(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write the journal '" + path + "'";
        return nullptr;
    }
    std::unique_ptr<Journal> j(new Journal(f));
    j->Write("# A windowed session of quenlit; replay: quenlit --headless --script THIS_FILE --log -");
    return j;
}

Journal::~Journal() {
    // The listener holds this journal's pointer, so it has to go before the file is closed. mWorld
    // is null when Attach was never called.
    if (mWorld) mWorld->input().SetListener(nullptr);
    FlushFrames();
    Write("quit");
    std::fclose(mFile);
}

void Journal::Attach(engine::World& world) {
    mWorld = &world;
    world.input().SetListener([this](const engine::Input::Event& e) {
        // Frames stepped before this input must stand above it: after three quiet frames a touch
        // is written as `frames 3`, then the touch line.
        FlushFrames();
        Write(Line(e));
    });
}

void Journal::Screen(int width, int height, float dpi) {
    // Cheap to call every frame: an unchanged size writes nothing and leaves the frame count
    // running.
    if (width == mWidth && height == mHeight && dpi == mDpi) return;
    mWidth = width;
    mHeight = height;
    mDpi = dpi;
    FlushFrames();
    Write("screen " + std::to_string(width) + " " + std::to_string(height) + " " + Num(dpi));
}

void Journal::QuickGame(int size, bool ai, bool aiStarts) {
    // Only kept here; FrameStepped writes it, so that the first frame's input lines come above it.
    mGameLine = "game size=" + std::to_string(size) + " ai=" + (ai ? "on" : "off") + " aistarts=" + (aiStarts ? "on" : "off");
}

void Journal::FrameStepped() {
    // The harness's `game` starts the game and steps a frame; the first frame's input,
    // already written, is in the World by then as it was here.
    if (!mGameLine.empty()) {
        // This frame is not counted, as replaying the line steps one itself: a game followed by
        // three quiet frames in all gives the `game` line and then `frames 2`.
        Write(mGameLine);
        mGameLine.clear();
        return;
    }
    ++mPendingFrames;
}

void Journal::FlushFrames() {
    if (mPendingFrames == 0) return;
    Write("frames " + std::to_string(mPendingFrames));
    mPendingFrames = 0;
}

void Journal::Write(const std::string& line) {
    std::fputs(line.c_str(), mFile);
    std::fputc('\n', mFile);
    std::fflush(mFile);
}

}  // namespace quenlit
