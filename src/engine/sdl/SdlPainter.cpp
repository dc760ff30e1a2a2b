#include "engine/sdl/SdlPainter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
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
// Rounded rectangles up to this size (the board's sides and boxes) are one sprite each
// when draws are queued: one rectangle of geometry instead of up to seven.
constexpr int MAX_ROUNDED_SPRITE_PX = 128;
// A fresh atlas is this many times as wide as it is tall: a screen's sprites often fill
// less than a quarter of a square one, and every texel of a texture costs memory.
constexpr int FIRST_ATLAS_SHAPE = 4;
// Fills from this many pixels up are copied instead of blended when that looks the same
// (a software GL blends slowly, and an opaque tile lets it drop what lay under it);
// smaller ones are not worth the batch they would split.
constexpr std::int64_t MIN_UNBLENDED_PX = 64 * 64;
// Fills from this many pixels up are drawn untextured: a software GL samples a texture
// several times slower than it fills a flat colour, and a bar across the screen is a
// third of a megapixel. Smaller ones sample the atlas's white patch, so they stay in the
// sprites' batch.
constexpr std::int64_t MIN_UNTEXTURED_PX = 64 * 64;

// The font files are mapped once per process and shared by every painter; each painter
// opens its own sizes from these bytes.
struct FontFiles {
    // A font file mapped read-only, not read: FreeType looks at a few tables and the
    // glyphs drawn, so only those pages are ever in memory, and the system shares them
    // with every other program using the font. Opening is as quick as one read.
    struct Mapped {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        Mapped() = default;
        explicit Mapped(const std::string& path);
        Mapped(Mapped&& o) noexcept : data(std::exchange(o.data, nullptr)), size(std::exchange(o.size, 0)) {}
        Mapped& operator=(Mapped&& o) noexcept {
            std::swap(data, o.data);
            std::swap(size, o.size);
            return *this;
        }
        ~Mapped() {
            if (data) ::munmap(const_cast<unsigned char*>(data), size);
        }
        bool empty() const { return !data; }
    };
    Mapped regular, bold;
    bool fakeBold = false;  // no bold face found: embolden the regular one
    bool ok() const { return !regular.empty(); }
};

FontFiles::Mapped::Mapped(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT_MAX) {  // SDL takes an int size
        void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            data = static_cast<const unsigned char*>(at);
            size = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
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
        if (f.regular.empty()) f.regular = FontFiles::Mapped(d + "/DejaVuSans.ttf");
        if (f.bold.empty()) f.bold = FontFiles::Mapped(d + "/DejaVuSans-Bold.ttf");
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

// a * b / 255, rounded, as 8-bit blending multiplies.
int MulByte(Uint8 a, Uint8 b) { return (int(a) * int(b) + 127) / 255; }

// Back off to the start of a UTF-8 sequence so a cut never splits a character.
std::size_t Utf8Floor(const std::string& s, std::size_t n) {
    n = std::min(n, s.size());
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

// A disc of diameter d as white with its coverage in alpha: tinting at draw time gives every
// colour from one sprite. Coverage from the distance to the edge is smooth enough at these sizes.
Uint32 DiscTexel(int d, int x, int y) {
    const float rad = Narrow<float>(d) / 2.0f;
    const float dx = Narrow<float>(x) + 0.5f - rad, dy = Narrow<float>(y) + 0.5f - rad;
    const float cover = std::clamp(rad + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
    return (Uint32(Byte(cover)) << 24) | 0x00FFFFFFu;
}

std::string FontKey(int size, bool bold) { return std::to_string(size) + (bold ? "b" : "r"); }

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// A w x h ARGB surface with texel(x, y) at every pixel; null when SDL has no memory for it.
template <class Texel>
SurfacePtr TexelSurface(int w, int h, Texel texel) {
    SurfacePtr surf(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface);
    if (!surf) return surf;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surf->pixels) + y * surf->pitch);
        for (int x = 0; x < w; ++x) row[x] = texel(x, y);
    }
    return surf;
}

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

SdlPainter::SdlPainter(SDL_Renderer* renderer) : SdlPainter(renderer, Options{Options::Batch::Auto, 1024, 2048}) {}

SdlPainter::SdlPainter(SDL_Renderer* renderer, const Options& options) : mRenderer(renderer), mOptions(options) {
    SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    // Powers of two keep texel edges exact in texture coordinates.
    mOptions.atlasPx = Narrow<int>(std::bit_ceil(unsigned(std::clamp(mOptions.atlasPx, 16, 4096))));
    mOptions.atlasMaxPx = Narrow<int>(std::bit_ceil(unsigned(std::clamp(mOptions.atlasMaxPx, mOptions.atlasPx, 4096))));
    SDL_RendererInfo info{};
    bool software = SDL_GetRendererInfo(mRenderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // A software renderer turns geometry back into one blit per rectangle, only slower.
    mBatch = mOptions.batch == Options::Batch::On || (mOptions.batch == Options::Batch::Auto && !software);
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
    DropTextures();
    for (SizedFont& f : mFonts) f.font.reset();
    if (mTtfInit) TTF_Quit();
}

void SdlPainter::DropTextures() {
    mVertices.clear();
    mIndices.clear();
    Empty(mSprites);
    mAtlas = Atlas{};
}

void SdlPainter::Flush() {
    if (mIndices.empty()) return;
    // Untextured geometry blends by the renderer's drawing mode, which is otherwise left at blending.
    if (mBatchTexture)
        SDL_SetTextureBlendMode(mBatchTexture, mBatchBlend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    else if (!mBatchBlend)
        SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(mRenderer, mBatchTexture, mVertices.data(), Narrow<int>(mVertices.size()), mIndices.data(),
                       Narrow<int>(mIndices.size()));
    if (!mBatchTexture && !mBatchBlend) SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
    ++mStats.batches;
    mVertices.clear();
    mIndices.clear();
}

void SdlPainter::Clear(Color c) {
    ClearClip();
    mBackground = {Byte(c.r), Byte(c.g), Byte(c.b), 255};
    mCleared = true;
    mTouched = {};
    SDL_SetRenderDrawColor(mRenderer, mBackground.r, mBackground.g, mBackground.b, 255);
    SDL_RenderClear(mRenderer);
}

bool SdlPainter::Unblended(const SDL_Rect& dst, Color& c) const {
    if (!mBatch || std::int64_t(dst.w) * dst.h < MIN_UNBLENDED_PX) return false;
    if (c.a >= 1.0f) return true;
    if (!mCleared || SDL_HasIntersection(&dst, &mTouched)) return false;
    // Over the bare background: the colour blending would give, worked out here once.
    const Uint8 a = Byte(c.a);
    auto over = [a](float src, Uint8 bg) {
        return Narrow<float>(std::min(255, MulByte(Byte(src), a) + MulByte(bg, Uint8(255 - a)))) / 255.0f;
    };
    c = {over(c.r, mBackground.r), over(c.g, mBackground.g), over(c.b, mBackground.b), 1.0f};
    return true;
}

void SdlPainter::Draw(const Sprite* sprite, SDL_Rect src, SDL_Rect dst, Color c, bool blend) {
    if (mClipEmpty || dst.w <= 0 || dst.h <= 0) return;
    if (!sprite && Unblended(dst, c)) blend = false;
    SDL_UnionRect(&mTouched, &dst, &mTouched);
    if (!mBatch) {
        if (!sprite) {
            SDL_SetRenderDrawColor(mRenderer, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
            SDL_RenderFillRect(mRenderer, &dst);
            return;
        }
        SDL_Texture* t = sprite->texture;
        SDL_SetTextureBlendMode(t, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(t, Byte(c.r), Byte(c.g), Byte(c.b));
        SDL_SetTextureAlphaMod(t, Byte(c.a));
        SDL_RenderCopy(mRenderer, t, &src, &dst);
        return;
    }
    // Small fills sample the atlas's white patch, so they join the sprites' batch; a change
    // of texture, or between blended and copied draws, starts a new one.
    const bool flat = !sprite && std::int64_t(dst.w) * dst.h >= MIN_UNTEXTURED_PX;
    if (!sprite && !flat && !mAtlas.texture) MakeAtlas(mOptions.atlasPx, mOptions.atlasPx / FIRST_ATLAS_SHAPE);
    SDL_Texture* t = sprite ? sprite->texture : flat ? nullptr : mAtlas.texture.get();
    if (t != mBatchTexture || blend != mBatchBlend) {
        Flush();
        mBatchTexture = t;
        mBatchBlend = blend;
    }
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    if (sprite) {
        // Whole texels over whole pixels, so each pixel samples its texel's middle.
        const float tw = Narrow<float>(sprite->texW), th = Narrow<float>(sprite->texH);
        u0 = Narrow<float>(src.x) / tw, v0 = Narrow<float>(src.y) / th;
        u1 = Narrow<float>(src.x + src.w) / tw, v1 = Narrow<float>(src.y + src.h) / th;
    } else if (t) {
        u0 = u1 = (Narrow<float>(mAtlas.white.x) + Narrow<float>(mAtlas.white.w) / 2) / Narrow<float>(mAtlas.size);
        v0 = v1 = (Narrow<float>(mAtlas.white.y) + Narrow<float>(mAtlas.white.h) / 2) / Narrow<float>(mAtlas.rows);
    }
    const SDL_Color colour{Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
    const float x0 = Narrow<float>(dst.x), y0 = Narrow<float>(dst.y);
    const float x1 = Narrow<float>(dst.x + dst.w), y1 = Narrow<float>(dst.y + dst.h);
    const std::size_t v = mVertices.size(), i = mIndices.size();
    mVertices.resize(v + 4);
    mVertices[v] = {{x0, y0}, colour, {u0, v0}};
    mVertices[v + 1] = {{x1, y0}, colour, {u1, v0}};
    mVertices[v + 2] = {{x1, y1}, colour, {u1, v1}};
    mVertices[v + 3] = {{x0, y1}, colour, {u0, v1}};
    const int first = Narrow<int>(v);
    mIndices.resize(i + 6);
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (std::size_t k = 0; k < 6; ++k) mIndices[i + k] = first + corners[k];
}

void SdlPainter::FillPixels(int x, int y, int w, int h, Color c) { Draw(nullptr, {}, {x, y, w, h}, c); }

void SdlPainter::FillRect(Rect r, Color c) {
    // Edges snap to whole pixels so that touching rectangles neither gap nor overlap.
    int x0 = Px(r.x), y0 = Px(r.y), x1 = Px(r.x + r.w), y1 = Px(r.y + r.h);
    FillPixels(x0, y0, x1 - x0, y1 - y0, c);
}

void SdlPainter::SetClip(Rect r) {
    Flush();
    int x0 = Px(r.x), y0 = Px(r.y), x1 = Px(r.x + r.w), y1 = Px(r.y + r.h);
    // An empty clip means nothing shows: skip the drawing rather than rely on every SDL
    // renderer reading an empty rectangle the same way.
    mClipEmpty = x1 <= x0 || y1 <= y0;
    if (mClipEmpty) return;
    SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(mRenderer, &clip);
}

void SdlPainter::ClearClip() {
    Flush();
    mClipEmpty = false;
    SDL_RenderSetClipRect(mRenderer, nullptr);
}

// ---- Atlas

bool SdlPainter::MakeAtlas(int size, int rows) {
    Flush();
    EmptyAtlas();
    mAtlas = Atlas{};
    // Static: only the rectangles sprites land on are ever written, the rest costs no memory.
    TexturePtr tex(SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, rows));
    if (!tex) return false;
    SDL_SetTextureBlendMode(tex.get(), SDL_BLENDMODE_BLEND);
    mAtlas.texture = std::move(tex);
    mAtlas.size = size;
    mAtlas.rows = rows;
    // The white patch comes first; big enough that sampling its middle never reads a border.
    constexpr int WHITE = 4;
    std::vector<Uint32> white(WHITE * WHITE, 0xFFFFFFFFu);
    SDL_Rect at{};
    if (!AtlasSpot(WHITE, WHITE, at) || SDL_UpdateTexture(mAtlas.texture.get(), &at, white.data(), WHITE * 4) != 0) {
        mAtlas = Atlas{};
        return false;
    }
    mAtlas.white = at;
    return true;
}

void SdlPainter::EmptyAtlas() {
    // Sprites on the atlas go with it; those with their own textures stay.
    for (auto it = mSprites.order.begin(); it != mSprites.order.end();) {
        if (it->value.own) {
            ++it;
            continue;
        }
        mSprites.cost -= it->cost;
        mSprites.index.erase(it->key);
        it = mSprites.order.erase(it);
    }
    mAtlas.shelves.clear();
    mAtlas.bottom = 0;
    // The white patch stays where it is, in the upper left corner.
    if (mAtlas.white.w > 0) {
        mAtlas.shelves.push_back({0, mAtlas.white.h, mAtlas.white.w});
        mAtlas.bottom = mAtlas.white.h;
    }
}

bool SdlPainter::AtlasSpot(int w, int h, SDL_Rect& out) {
    if (!mAtlas.texture || w > mAtlas.size || h > mAtlas.rows) return false;
    // Shelves: the lowest one that takes the height without wasting half of itself, else a new one.
    Atlas::Shelf* best = nullptr;
    for (Atlas::Shelf& s : mAtlas.shelves)
        if (s.h >= h && 2 * h >= s.h && s.x + w <= mAtlas.size && (!best || s.h < best->h)) best = &s;
    if (!best) {
        if (mAtlas.bottom + h > mAtlas.rows) return false;
        mAtlas.shelves.push_back({mAtlas.bottom, h, 0});
        mAtlas.bottom += h;
        best = &mAtlas.shelves.back();
    }
    out = {best->x, best->y, w, h};
    best->x += w;
    return true;
}

bool SdlPainter::Upload(SDL_Surface* surface, SDL_Rect at) {
    // With a clear pixel all round, so no neighbour ever shows at a sprite's edge.
    const int w = surface->w + 2, h = surface->h + 2;
    mStaging.assign(std::size_t(w) * std::size_t(h), 0u);
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        std::copy(row, row + surface->w, mStaging.begin() + std::ptrdiff_t(y + 1) * w + 1);
    }
    SDL_Rect outer{at.x - 1, at.y - 1, w, h};
    return SDL_UpdateTexture(mAtlas.texture.get(), &outer, mStaging.data(), w * 4) == 0;
}

const SdlPainter::Sprite* SdlPainter::Store(const std::string& key, SDL_Surface* surface, std::uint64_t fingerprint, bool opaque) {
    if (!surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return nullptr;
    Sprite s;
    s.fingerprint = fingerprint;
    s.opaque = opaque;
    std::size_t cost = 0;
    const int w = surface->w + 2, h = surface->h + 2;
    // Only what fits a fresh atlas goes there, so a full one is emptied at most once per sprite.
    bool fits = w <= mOptions.atlasPx && h <= mOptions.atlasPx;
    SDL_Rect at{};
    if (fits && !mAtlas.texture) MakeAtlas(mOptions.atlasPx, mOptions.atlasPx / FIRST_ATLAS_SHAPE);
    if (fits && mAtlas.texture && !AtlasSpot(w, h, at)) {
        ++mStats.atlasResets;
        // Queued draws still read the old contents: they go out before it is reused.
        // Square in one step (anything that fits a fresh atlas fits then), then twice the side.
        if (mAtlas.rows < mAtlas.size)
            MakeAtlas(mAtlas.size, mAtlas.size);
        else if (mAtlas.size < mOptions.atlasMaxPx)
            MakeAtlas(mAtlas.size * 2, mAtlas.size * 2);
        else {
            Flush();
            EmptyAtlas();
        }
        if (!AtlasSpot(w, h, at)) at = {};
    }
    if (at.w > 0 && Upload(surface, {at.x + 1, at.y + 1, surface->w, surface->h})) {
        s.texture = mAtlas.texture.get();
        s.src = {at.x + 1, at.y + 1, surface->w, surface->h};
        s.texW = mAtlas.size;
        s.texH = mAtlas.rows;
    } else {
        s.own.reset(SDL_CreateTextureFromSurface(mRenderer, surface));
        if (!s.own) return nullptr;
        SDL_SetTextureBlendMode(s.own.get(), SDL_BLENDMODE_BLEND);
        s.texture = s.own.get();
        s.src = {0, 0, surface->w, surface->h};
        s.texW = surface->w;
        s.texH = surface->h;
        cost = std::size_t(surface->w) * std::size_t(surface->h) * 4;
    }
    // Making room may destroy a texture of its own that the queued draws use.
    if (mBatchTexture != mAtlas.texture.get()) Flush();
    return &Insert(mSprites, key, std::move(s), cost);
}

// ---- Shapes and pictures

const SdlPainter::Sprite* SdlPainter::PictureSprite(const PixelImage& image, int w, int h) {
    // Keys start with the kind of sprite, so a text never meets a picture's key.
    std::string key(1, 'p');
    key += std::to_string(reinterpret_cast<std::uintptr_t>(&image));
    key += '@';
    key += std::to_string(w);
    key += 'x';
    key += std::to_string(h);
    std::uint64_t fingerprint = DrawList::Fingerprint(image);
    if (Sprite* p = Find(mSprites, key); p && p->fingerprint == fingerprint) return p;
    // RGBA32 names the byte order in memory, which is how PixelImage keeps its pixels.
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
    SurfacePtr argb(SDL_ConvertSurfaceFormat(sized.get(), SDL_PIXELFORMAT_ARGB8888, 0), &SDL_FreeSurface);
    bool opaque = true;
    for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
    const Sprite* sprite = Store(key, argb.get(), fingerprint, opaque);
    if (sprite) ++mStats.pictures;
    return sprite;
}

void SdlPainter::DrawPixels(Rect r, const PixelImage& image, Color tint) {
    if (mClipEmpty || !(tint.a > 0) || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
        return;
    int x0 = Px(r.x), y0 = Px(r.y), x1 = Px(r.x + r.w), y1 = Px(r.y + r.h);
    if (x1 <= x0 || y1 <= y0) return;
    const int w = x1 - x0, h = y1 - y0;
    const Sprite* picture = PictureSprite(image, w, h);
    if (!picture) return;
    Draw(picture, picture->src, {x0, y0, w, h}, tint, !picture->opaque || tint.a < 1);
}

const SdlPainter::Sprite* SdlPainter::Disc(int d) {
    std::string key(1, 'd');
    key += std::to_string(d);
    if (Sprite* s = Find(mSprites, key)) return s;
    auto surf = TexelSurface(d, d, [d](int x, int y) { return DiscTexel(d, x, y); });
    if (!surf) return nullptr;
    const Sprite* sprite = Store(key, surf.get(), 0, false);
    if (sprite) ++mStats.discs;
    return sprite;
}

const SdlPainter::Sprite* SdlPainter::RoundedSprite(int w, int h, int rad) {
    std::string key(1, 'r');
    key += std::to_string(w);
    key += 'x';
    key += std::to_string(h);
    key += '/';
    key += std::to_string(rad);
    if (Sprite* s = Find(mSprites, key)) return s;
    // The same texels the corners and rectangles of FillRoundedRect would put there.
    auto surf = TexelSurface(w, h, [w, h, rad](int x, int y) {
        const int dy = y < rad ? y : y >= h - rad ? y - (h - 2 * rad) : -1;
        const int dx = x < rad ? x : x >= w - rad ? x - (w - 2 * rad) : -1;
        return dx >= 0 && dy >= 0 ? DiscTexel(2 * rad, dx, dy) : 0xFFFFFFFFu;
    });
    if (!surf) return nullptr;
    const Sprite* sprite = Store(key, surf.get(), 0, false);
    if (sprite) ++mStats.discs;
    return sprite;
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
    Draw(disc, disc->src, {Px(centre.x - Narrow<float>(d) / 2.0f), Px(centre.y - Narrow<float>(d) / 2.0f), d, d}, c);
}

void SdlPainter::FillRoundedRect(Rect r, float radius, Color c) {
    int x0 = Px(r.x), y0 = Px(r.y), x1 = Px(r.x + r.w), y1 = Px(r.y + r.h);
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    int rad = std::min({radius > 0 ? Px(radius) : 0, w / 2, h / 2, MAX_DISC_PX / 2});
    if (rad >= 1 && mBatch && w <= MAX_ROUNDED_SPRITE_PX && h <= MAX_ROUNDED_SPRITE_PX)
        if (const Sprite* whole = RoundedSprite(w, h, rad)) return Draw(whole, whole->src, {x0, y0, w, h}, c);
    const Sprite* disc = rad >= 1 ? Disc(2 * rad) : nullptr;
    if (!disc) return FillPixels(x0, y0, w, h, c);
    // Parts of the disc sprite, from its upper left corner.
    auto part = [&](int x, int y, int pw, int ph) { return SDL_Rect{disc->src.x + x, disc->src.y + y, pw, ph}; };
    // An opaque pill (the board's sides) is two half discs and one rectangle: three draws
    // instead of seven.
    if (c.a >= 1.0f && (2 * rad == h || 2 * rad == w)) {
        if (2 * rad == h) {
            Draw(disc, part(0, 0, rad, 2 * rad), {x0, y0, rad, h}, c);
            Draw(disc, part(rad, 0, rad, 2 * rad), {x1 - rad, y0, rad, h}, c);
            FillPixels(x0 + rad, y0, w - 2 * rad, h, c);
        } else {
            Draw(disc, part(0, 0, 2 * rad, rad), {x0, y0, w, rad}, c);
            Draw(disc, part(0, rad, 2 * rad, rad), {x0, y1 - rad, w, rad}, c);
            FillPixels(x0, y0 + rad, w, h - 2 * rad, c);
        }
        return;
    }
    // Four disc quarters for the corners and three rectangles that do not overlap them,
    // so a translucent colour is even all over.
    Draw(disc, part(0, 0, rad, rad), {x0, y0, rad, rad}, c);
    Draw(disc, part(rad, 0, rad, rad), {x1 - rad, y0, rad, rad}, c);
    Draw(disc, part(0, rad, rad, rad), {x0, y1 - rad, rad, rad}, c);
    Draw(disc, part(rad, rad, rad, rad), {x1 - rad, y1 - rad, rad, rad}, c);
    FillPixels(x0 + rad, y0, w - 2 * rad, h, c);
    FillPixels(x0, y0 + rad, rad, h - 2 * rad, c);
    FillPixels(x1 - rad, y0 + rad, rad, h - 2 * rad, c);
}

// ---- Text

TTF_Font* SdlPainter::Font(int size, bool bold) {
    if (!mFontsReady) return nullptr;
    size = std::clamp(size, MIN_FONT_PX, MAX_FONT_PX);
    SizedFont& sized = mFonts[bold ? 1 : 0];
    // A new size costs what opening at that size would (SDL_ttf sets it the same way);
    // only the glyphs cached for the old one are dropped.
    if (sized.font && (sized.size == size || TTF_SetFontSize(sized.font.get(), size) == 0)) {
        sized.size = size;
        return sized.font.get();
    }
    sized.font.reset();
    const FontFiles& files = Fonts();
    const FontFiles::Mapped& file = bold && !files.fakeBold ? files.bold : files.regular;
    FontPtr font(TTF_OpenFontRW(SDL_RWFromConstMem(file.data, static_cast<int>(file.size)), 1, size));
    if (!font) {
        static bool told = false;
        if (!std::exchange(told, true)) std::fprintf(stderr, "quenlit: cannot open the font (%s); texts are not drawn\n", TTF_GetError());
        mFontsReady = false;
        return nullptr;
    }
    if (bold && files.fakeBold) TTF_SetFontStyle(font.get(), TTF_STYLE_BOLD);
    sized = {std::move(font), size};
    return sized.font.get();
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
    std::string key(1, 't');
    key += FontKey(seg.size, seg.bold);
    key += ':';
    key += seg.text;
    if (Sprite* s = Find(mSprites, key)) return s;
    TTF_Font* font = Font(seg.size, seg.bold);
    if (!font) return nullptr;
    // Rendered white and tinted at draw time, so a colour change costs nothing.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surf(
        TTF_RenderUTF8_Blended(font, seg.text.c_str(), SDL_Color{255, 255, 255, 255}), &SDL_FreeSurface);
    if (!surf) return nullptr;
    const Sprite* sprite = Store(key, surf.get(), 0, false);
    if (sprite) ++mStats.textRenders;
    return sprite;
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
            Draw(s, s->src, {x + seg.x, baseline - seg.ascent, s->src.w, s->src.h}, c);
        }
    }
}

}  // namespace engine
