#include "engine/sdl/SdlPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/DrawList.h"
#include "engine/Narrow.h"

namespace engine {

namespace {

constexpr int MIN_FONT_PX = 1;
constexpr int MAX_FONT_PX = 512;
// One string texture never gets wider than this; a hostile run-on word is cut off.
constexpr int MAX_SEGMENT_PX = 8192;
// Beyond this a text is not laid out at all: nobody reads 64 KB on a phone screen.
constexpr std::size_t MAX_TEXT_BYTES = 64 * 1024;
// Larger discs are filled by spans instead of kept as textures.
constexpr int MAX_DISC_PX = 1024;

// The font files are read once per process and shared by every painter; each painter
// opens its own sizes from these bytes.
struct FontFiles {
    std::vector<unsigned char> regular, bold;
    bool fakeBold = false;  // no bold face found: embolden the regular one
    bool ok() const { return !regular.empty(); }
};

// In one read: a font is hundreds of kilobytes, and start-up waits for it.
std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return {};
    return bytes;
}

FontFiles LoadFontFiles() {
    std::vector<std::string> dirs;
    // An explicit directory wins, so a machine with odd fonts can still be pointed right.
    if (const char* env = std::getenv("QUENLIT_FONT_DIR"); env && *env) dirs.emplace_back(env);
    for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                          "/usr/share/fonts/truetype", "/usr/local/share/fonts", "/usr/share/fonts"})
        dirs.emplace_back(d);
    FontFiles f;
    for (const std::string& d : dirs) {
        if (f.regular.empty()) f.regular = ReadFile(d + "/DejaVuSans.ttf");
        if (f.bold.empty()) f.bold = ReadFile(d + "/DejaVuSans-Bold.ttf");
    }
    if (f.regular.empty()) std::swap(f.regular, f.bold);
    if (f.bold.empty()) f.fakeBold = true;
    if (!f.ok()) std::fprintf(stderr, "quenlit: no DejaVuSans.ttf found (set QUENLIT_FONT_DIR); texts are not drawn\n");
    return f;
}

const FontFiles& Fonts() {
    static const FontFiles files = LoadFontFiles();
    return files;
}

int Px(float v) {
    // Keeps wild coordinates from overflowing int; far off-screen is off-screen either way.
    if (!(v == v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -1.0e6f, 1.0e6f)));
}

Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Back off to the start of a UTF-8 sequence so a cut never splits a character.
std::size_t Utf8Floor(const std::string& s, std::size_t n) {
    n = std::min(n, s.size());
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

std::string FontKey(int size, bool bold) { return std::to_string(size) + (bold ? "b" : "r"); }

}  // namespace

// ---- Caches

template <class V>
V* SdlPainter::Find(Cache<V>& c, const std::string& key) {
    auto it = c.index.find(key);
    if (it == c.index.end()) return nullptr;
    c.order.splice(c.order.begin(), c.order, it->second);
    return &it->second->value;
}

template <class V>
V& SdlPainter::Insert(Cache<V>& c, const std::string& key, V value, std::size_t cost) {
    if (auto it = c.index.find(key); it != c.index.end()) {
        c.cost -= it->second->cost;
        c.order.erase(it->second);
        c.index.erase(it);
    }
    // The new entry stays even if it alone is over budget: the caller uses it right away.
    while (!c.order.empty() && (c.order.size() >= c.maxEntries || c.cost + cost > c.maxCost)) {
        c.cost -= c.order.back().cost;
        c.index.erase(c.order.back().key);
        c.order.pop_back();
    }
    c.order.push_front({key, std::move(value), cost});
    c.index[key] = c.order.begin();
    c.cost += cost;
    return c.order.front().value;
}

template <class V>
void SdlPainter::Empty(Cache<V>& c) {
    c.index.clear();
    c.order.clear();
    c.cost = 0;
}

// ---- SdlPainter

SdlPainter::SdlPainter(SDL_Renderer* renderer) : mRenderer(renderer) {
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    if (!Fonts().ok()) return;
    if (TTF_Init() != 0) {
        static bool told = false;
        if (!std::exchange(told, true)) std::fprintf(stderr, "quenlit: SDL_ttf did not start (%s); texts are not drawn\n", TTF_GetError());
        return;
    }
    mTtfInit = true;
    mFontsReady = true;
}

SdlPainter::~SdlPainter() {
    // Fonts must close before SDL_ttf shuts down; textures go with the renderer's owner.
    Empty(mTexts);
    Empty(mDiscs);
    Empty(mPictures);
    Empty(mFonts);
    if (mTtfInit) TTF_Quit();
}

void SdlPainter::DropTextures() {
    Empty(mTexts);
    Empty(mDiscs);
    Empty(mPictures);
}

void SdlPainter::Clear(Color c) {
    ClearClip();
    SDL_SetRenderDrawColor(mRenderer, Byte(c.r), Byte(c.g), Byte(c.b), 255);
    SDL_RenderClear(mRenderer);
}

void SdlPainter::FillPixels(int x, int y, int w, int h, Color c) {
    if (w <= 0 || h <= 0 || mClipEmpty) return;
    SDL_SetRenderDrawColor(mRenderer, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    SDL_Rect r{x, y, w, h};
    SDL_RenderFillRect(mRenderer, &r);
}

void SdlPainter::FillRect(Rect r, Color c) {
    // Edges snap to whole pixels so that touching rectangles neither gap nor overlap.
    int x0 = Px(r.x), y0 = Px(r.y), x1 = Px(r.x + r.w), y1 = Px(r.y + r.h);
    FillPixels(x0, y0, x1 - x0, y1 - y0, c);
}

void SdlPainter::Tint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, Byte(c.r), Byte(c.g), Byte(c.b));
    SDL_SetTextureAlphaMod(t, Byte(c.a));
}

void SdlPainter::CopyTexture(SDL_Texture* t, SDL_Rect src, SDL_Rect dst) {
    if (!mClipEmpty) SDL_RenderCopy(mRenderer, t, &src, &dst);
}

void SdlPainter::SetClip(Rect r) {
    int x0 = Px(r.x), y0 = Px(r.y), x1 = Px(r.x + r.w), y1 = Px(r.y + r.h);
    // An empty clip means nothing shows: skip the drawing rather than rely on every SDL
    // renderer reading an empty rectangle the same way.
    mClipEmpty = x1 <= x0 || y1 <= y0;
    if (mClipEmpty) return;
    SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(mRenderer, &clip);
}

void SdlPainter::ClearClip() {
    mClipEmpty = false;
    SDL_RenderSetClipRect(mRenderer, nullptr);
}

const SdlPainter::Picture* SdlPainter::PictureTexture(const PixelImage& image, int w, int h) {
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&image)) + "@" + std::to_string(w) + "x" + std::to_string(h);
    std::uint64_t fingerprint = DrawList::Fingerprint(image);
    if (Picture* p = Find(mPictures, key); p && p->fingerprint == fingerprint) return p;
    // RGBA32 names the byte order in memory, which is how PixelImage keeps its pixels.
    using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;
    SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
                                                         image.width * 4, SDL_PIXELFORMAT_RGBA32),
                      &SDL_FreeSurface);
    SurfacePtr sized(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32), &SDL_FreeSurface);
    if (!source || !sized) return nullptr;
    SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);  // copied as it is, alpha included
    bool same = w == image.width && h == image.height;
    if (same ? SDL_BlitSurface(source.get(), nullptr, sized.get(), nullptr) != 0
             : SDL_SoftStretchLinear(source.get(), nullptr, sized.get(), nullptr) != 0)
        return nullptr;
    TexturePtr tex(SDL_CreateTextureFromSurface(mRenderer, sized.get()));
    if (!tex) return nullptr;
    bool opaque = true;
    for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
    ++mStats.pictures;
    std::size_t cost = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    return &Insert(mPictures, key, Picture{std::move(tex), fingerprint, opaque}, cost);
}

void SdlPainter::DrawPixels(Rect r, const PixelImage& image, Color tint) {
    if (mClipEmpty || !(tint.a > 0) || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return;
    int x0 = Px(r.x), y0 = Px(r.y), x1 = Px(r.x + r.w), y1 = Px(r.y + r.h);
    if (x1 <= x0 || y1 <= y0) return;
    const int w = x1 - x0, h = y1 - y0;
    const Picture* picture = PictureTexture(image, w, h);
    if (!picture) return;
    SDL_Texture* t = picture->texture.get();
    bool blend = !picture->opaque || tint.a < 1;
    SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    Tint(t, tint);
    CopyTexture(t, {0, 0, w, h}, {x0, y0, w, h});
}

const SdlPainter::Sprite* SdlPainter::Disc(int d) {
    std::string key = std::to_string(d);
    if (Sprite* s = Find(mDiscs, key)) return s;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surf(
        SDL_CreateRGBSurfaceWithFormat(0, d, d, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface);
    if (!surf) return nullptr;
    // White with coverage in alpha; tinting at draw time gives every colour from one texture.
    // Coverage from the distance to the edge is smooth enough at these sizes.
    float rad = Narrow<float>(d) / 2.0f;
    for (int y = 0; y < d; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + y * surf->pitch);
        for (int x = 0; x < d; ++x) {
            float dx = Narrow<float>(x) + 0.5f - rad, dy = Narrow<float>(y) + 0.5f - rad;
            float cover = std::clamp(rad + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            row[x] = (Uint32(Byte(cover)) << 24) | 0x00FFFFFFu;
        }
    }
    TexturePtr tex(SDL_CreateTextureFromSurface(mRenderer, surf.get()));
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    ++mStats.discs;
    return &Insert(mDiscs, key, Sprite{std::move(tex), d, d}, std::size_t(d) * d * 4);
}

void SdlPainter::FillSpans(Vec2 centre, float radius, Color c) {
    // Only for discs too big to cache; rows outside the target are not visited.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(mRenderer, &outW, &outH);
    int top = std::max(0, Px(centre.y - radius)), bottom = std::min(outH, Px(centre.y + radius));
    for (int y = top; y < bottom; ++y) {
        float dy = Narrow<float>(y) + 0.5f - centre.y;
        if (std::fabs(dy) > radius) continue;
        float half = std::sqrt(radius * radius - dy * dy);
        int x0 = Px(centre.x - half), x1 = Px(centre.x + half);
        FillPixels(x0, y, x1 - x0, 1, c);
    }
}

void SdlPainter::FillCircle(Vec2 centre, float radius, Color c) {
    if (!(radius > 0)) return;
    int d = std::max(1, Px(2 * radius));
    if (d > MAX_DISC_PX) return FillSpans(centre, radius, c);
    const Sprite* disc = Disc(d);
    if (!disc) return FillSpans(centre, radius, c);
    Tint(disc->texture.get(), c);
    CopyTexture(disc->texture.get(), {0, 0, d, d}, {Px(centre.x - Narrow<float>(d) / 2.0f), Px(centre.y - Narrow<float>(d) / 2.0f), d, d});
}

void SdlPainter::FillRoundedRect(Rect r, float radius, Color c) {
    int x0 = Px(r.x), y0 = Px(r.y), x1 = Px(r.x + r.w), y1 = Px(r.y + r.h);
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    int rad = std::min({radius > 0 ? Px(radius) : 0, w / 2, h / 2, MAX_DISC_PX / 2});
    const Sprite* disc = rad >= 1 ? Disc(2 * rad) : nullptr;
    if (!disc) return FillPixels(x0, y0, w, h, c);
    // Four disc quarters for the corners and three rectangles that do not overlap them,
    // so a translucent colour is even all over.
    SDL_Texture* t = disc->texture.get();
    Tint(t, c);
    // An opaque pill (the board's sides) is two half discs and one rectangle: three draws
    // instead of seven, which is what a software-rendered frame pays for.
    if (c.a >= 1.0f && (2 * rad == h || 2 * rad == w)) {
        if (2 * rad == h) {
            CopyTexture(t, {0, 0, rad, 2 * rad}, {x0, y0, rad, h});
            CopyTexture(t, {rad, 0, rad, 2 * rad}, {x1 - rad, y0, rad, h});
            FillPixels(x0 + rad, y0, w - 2 * rad, h, c);
        } else {
            CopyTexture(t, {0, 0, 2 * rad, rad}, {x0, y0, w, rad});
            CopyTexture(t, {0, rad, 2 * rad, rad}, {x0, y1 - rad, w, rad});
            FillPixels(x0, y0 + rad, w, h - 2 * rad, c);
        }
        return;
    }
    CopyTexture(t, {0, 0, rad, rad}, {x0, y0, rad, rad});
    CopyTexture(t, {rad, 0, rad, rad}, {x1 - rad, y0, rad, rad});
    CopyTexture(t, {0, rad, rad, rad}, {x0, y1 - rad, rad, rad});
    CopyTexture(t, {rad, rad, rad, rad}, {x1 - rad, y1 - rad, rad, rad});
    FillPixels(x0 + rad, y0, w - 2 * rad, h, c);
    FillPixels(x0, y0 + rad, rad, h - 2 * rad, c);
    FillPixels(x1 - rad, y0 + rad, rad, h - 2 * rad, c);
}

// ---- Text

TTF_Font* SdlPainter::Font(int size, bool bold) {
    if (!mFontsReady) return nullptr;
    size = std::clamp(size, MIN_FONT_PX, MAX_FONT_PX);
    std::string key = FontKey(size, bold);
    if (FontPtr* f = Find(mFonts, key)) return f->get();
    const FontFiles& files = Fonts();
    const std::vector<unsigned char>& data = bold && !files.fakeBold ? files.bold : files.regular;
    FontPtr font(TTF_OpenFontRW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1, size));
    if (!font) {
        static bool told = false;
        if (!std::exchange(told, true)) std::fprintf(stderr, "quenlit: cannot open the font (%s); texts are not drawn\n", TTF_GetError());
        mFontsReady = false;
        return nullptr;
    }
    if (bold && files.fakeBold) TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
    return Insert(mFonts, key, std::move(font), 1).get();
}

int SdlPainter::MeasureWidth(TTF_Font* font, const std::string& text) {
    int w = 0, h = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

void SdlPainter::FinishLine(std::vector<Segment>& segments, Layout& out) {
    Line line;
    int descent = 0;
    for (Segment& seg : segments) {
        TTF_Font* font = Font(seg.size, seg.bold);
        if (!font) return;
        int w = MeasureWidth(font, seg.text);
        while (w > MAX_SEGMENT_PX && !seg.text.empty()) {
            // Cut in proportion and measure again; converges in a step or two.
            std::size_t keep = seg.text.size() * MAX_SEGMENT_PX / static_cast<std::size_t>(w);
            seg.text.resize(Utf8Floor(seg.text, std::min(keep, seg.text.size() - 1)));
            w = MeasureWidth(font, seg.text);
        }
        seg.x = line.width;
        seg.ascent = TTF_FontAscent(font);
        line.width += w;
        line.ascent = std::max(line.ascent, seg.ascent);
        descent = std::max(descent, -TTF_FontDescent(font));
        line.height = std::max(line.height, TTF_FontLineSkip(font));
    }
    line.height = std::max(line.height, line.ascent + descent);
    std::erase_if(segments, [](const Segment& s) { return s.text.empty(); });
    line.segments = std::move(segments);
    out.height += line.height;
    out.lines.push_back(std::move(line));
}

void SdlPainter::BreakLine(const std::vector<Segment>& pieces, int maxWidth, Layout& out) {
    // Break opportunities are after spaces only. A word is the atoms up to and including
    // its trailing spaces; a styled part inside a word ("<b>Con</b>nected") stays glued.
    struct Atom {
        std::string text;
        int size;
        bool bold;
        int width, trimmedWidth;
        bool endsWord;
    };
    std::vector<Atom> atoms;
    for (const Segment& p : pieces) {
        TTF_Font* font = Font(p.size, p.bold);
        if (!font) return;
        std::size_t i = 0;
        while (i < p.text.size()) {
            std::size_t wordEnd = p.text.find(' ', i);
            if (wordEnd == std::string::npos) wordEnd = p.text.size();
            std::size_t spaceEnd = p.text.find_first_not_of(' ', wordEnd);
            if (spaceEnd == std::string::npos) spaceEnd = p.text.size();
            std::string word = p.text.substr(i, wordEnd - i);
            std::string all = p.text.substr(i, spaceEnd - i);
            atoms.push_back({all, p.size, p.bold, MeasureWidth(font, all), MeasureWidth(font, word), spaceEnd > wordEnd});
            i = spaceEnd;
        }
    }

    std::vector<Segment> current;
    int width = 0;
    auto append = [&](const Atom& a) {
        if (!current.empty() && current.back().size == a.size && current.back().bold == a.bold)
            current.back().text += a.text;
        else
            current.push_back({a.text, a.size, a.bold});
        width += a.width;
    };
    auto breakHere = [&] {
        // The spaces a line ends on are not part of its width.
        if (!current.empty()) {
            std::string& t = current.back().text;
            t.erase(t.find_last_not_of(' ') + 1);
        }
        FinishLine(current, out);
        current.clear();
        width = 0;
    };
    for (std::size_t i = 0; i < atoms.size();) {
        std::size_t j = i;
        int wordWidth = 0, trimmed = 0;
        for (; j < atoms.size(); ++j) {
            trimmed = wordWidth + atoms[j].trimmedWidth;
            wordWidth += atoms[j].width;
            if (atoms[j].endsWord) {
                ++j;
                break;
            }
        }
        if (width > 0 && width + trimmed > maxWidth) breakHere();
        for (; i < j; ++i) append(atoms[i]);
    }
    FinishLine(current, out);
}

const SdlPainter::Layout& SdlPainter::LayoutFor(const std::vector<TextRun>& runs, int maxWidth) {
    std::string key = std::to_string(maxWidth);
    std::size_t bytes = 0;
    for (const TextRun& r : runs) {
        key += '|';
        key += std::to_string(std::clamp(Px(r.size), MIN_FONT_PX, MAX_FONT_PX));
        key += r.bold ? 'b' : 'r';
        key += r.newline ? 'n' : '-';
        key += std::to_string(r.text.size());
        key += ':';
        key += r.text;
        bytes += r.text.size();
        if (bytes > MAX_TEXT_BYTES) break;
    }
    if (Layout* l = Find(mLayouts, key)) return *l;

    ++mStats.layouts;
    Layout layout;
    std::vector<Segment> line;
    auto endLine = [&] {
        if (line.empty()) return;
        int natural = 0;
        for (const Segment& s : line)
            if (TTF_Font* f = Font(s.size, s.bold)) natural += MeasureWidth(f, s.text);
        if (maxWidth > 0 && natural > maxWidth)
            BreakLine(line, maxWidth, layout);
        else
            FinishLine(line, layout);
        line.clear();
    };
    bytes = 0;
    for (const TextRun& r : runs) {
        if (r.newline) endLine();
        std::size_t room = MAX_TEXT_BYTES - std::min(bytes, MAX_TEXT_BYTES);
        std::string text = r.text.size() > room ? r.text.substr(0, Utf8Floor(r.text, room)) : r.text;
        bytes += text.size();
        line.push_back({std::move(text), std::clamp(Px(r.size), MIN_FONT_PX, MAX_FONT_PX), r.bold});
        if (bytes >= MAX_TEXT_BYTES) break;
    }
    endLine();
    return Insert(mLayouts, key, std::move(layout), key.size() * 2);
}

const SdlPainter::Sprite* SdlPainter::TextSprite(const Segment& seg) {
    std::string key = FontKey(seg.size, seg.bold) + ':' + seg.text;
    if (Sprite* s = Find(mTexts, key)) return s;
    TTF_Font* font = Font(seg.size, seg.bold);
    if (!font) return nullptr;
    // Rendered white and tinted at draw time, so a colour change costs nothing.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surf(
        TTF_RenderUTF8_Blended(font, seg.text.c_str(), SDL_Color{255, 255, 255, 255}), &SDL_FreeSurface);
    if (!surf) return nullptr;
    TexturePtr tex(SDL_CreateTextureFromSurface(mRenderer, surf.get()));
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    ++mStats.textRenders;
    std::size_t cost = std::size_t(surf->w) * std::size_t(surf->h) * 4;
    return &Insert(mTexts, key, Sprite{std::move(tex), surf->w, surf->h}, cost);
}

void SdlPainter::DrawText(Rect r, const std::vector<TextRun>& runs, TextAlign h, TextVAlign v, Color c) {
    if (!mFontsReady || runs.empty() || !(c.a > 0)) return;
    const Layout& layout = LayoutFor(runs, Px(r.w));
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(mRenderer, &outW, &outH);

    float top = r.y;
    const float height = Narrow<float>(layout.height);
    if (v == TextVAlign::Middle) top = r.y + (r.h - height) / 2;
    if (v == TextVAlign::Bottom) top = r.y + r.h - height;
    int y = Px(top);
    for (const Line& line : layout.lines) {
        int lineTop = y;
        y += line.height;
        if (y < 0 || lineTop >= outH) continue;
        float left = r.x;
        const float width = Narrow<float>(line.width);
        if (h == TextAlign::Center) left = r.x + (r.w - width) / 2;
        if (h == TextAlign::Right) left = r.x + r.w - width;
        int x = Px(left);
        // Mixed sizes share the line's baseline.
        int baseline = lineTop + line.ascent;
        for (const Segment& seg : line.segments) {
            if (x + seg.x >= outW) break;
            const Sprite* s = TextSprite(seg);
            if (!s) continue;
            Tint(s->texture.get(), c);
            CopyTexture(s->texture.get(), {0, 0, s->w, s->h}, {x + seg.x, baseline - seg.ascent, s->w, s->h});
        }
    }
}

}  // namespace engine
