// Paints shapes and text on an SDL_Renderer (a window's, or software over a surface).
// Discs, corners, strings and small pictures live in one atlas texture, and small fills
// use a white patch of it, so on a GPU renderer a whole frame goes out in a few geometry
// calls: draws queue up in paint order and are sent when the texture or the clip changes,
// and at Flush, which must come before presenting or reading the pixels. Queued fills of
// a tile or more are drawn untextured (a software GL fills flat colour several times
// faster than it samples a texture), and copied instead of blended where that looks the
// same: opaque ones, and translucent ones over the bare background. A software renderer
// gains nothing from either and draws each call at once. The atlas starts a quarter as
// tall as it is wide, grows when full and starts over at its largest; what does not fit
// it gets a texture of its own. Layouts and sprites sit in bounded caches, so a repeated
// frame only copies; each weight of the font is opened once and set to the size a text
// asks for. Pictures are cached by address and rebuilt when the pixels behind that
// address change. Without a font, no text.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Painter.h"

namespace engine {

class SdlPainter final : public Painter {
public:
    struct Options {
        enum class Batch { Auto, On, Off };
        Batch batch;     // Auto: queued, unless the renderer is a software one
        int atlasPx;     // the atlas's first width (rounded up to a power of two)
        int atlasMaxPx;  // it doubles up to this
    };
    // The renderer is borrowed and must outlive the painter.
    explicit SdlPainter(SDL_Renderer* renderer);
    SdlPainter(SDL_Renderer* renderer, const Options& options);
    ~SdlPainter() override;
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    void Clear(Color c) override;
    void FillRect(Rect r, Color c) override;
    void FillRoundedRect(Rect r, float radius, Color c) override;
    void FillCircle(Vec2 centre, float radius, Color c) override;
    void DrawText(Rect r, const std::vector<TextRun>& runs, TextAlign h, TextVAlign v, Color c) override;
    void DrawPixels(Rect r, const PixelImage& image, Color tint) override;
    void SetClip(Rect r) override;
    void ClearClip() override;

    // True when a font could be opened; without one DrawText draws nothing.
    bool hasFont() const { return mFontsReady; }
    // Sends the queued draws to the renderer.
    void Flush();
    // Forgets every texture and queued draw, for when the renderer has lost them (device reset).
    void DropTextures();

    // Cache misses since construction: what a frame really cost beyond copying textures.
    struct Stats {
        std::size_t layouts = 0;      // texts measured and broken into lines
        std::size_t textRenders = 0;  // strings rasterised by SDL_ttf
        std::size_t discs = 0;        // disc and rounded rectangle sprites built
        std::size_t pictures = 0;     // picture textures built
        std::size_t batches = 0;      // geometry calls sent
        std::size_t atlasResets = 0;  // times the atlas was full and emptied (grown or started over)
    };
    const Stats& stats() const { return mStats; }

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    };
    struct FontDeleter {
        void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
    };
    using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
    using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

    // A cached picture: a rectangle of the atlas, or of a texture of its own.
    struct Sprite {
        TexturePtr own;
        SDL_Texture* texture = nullptr;
        SDL_Rect src{};
        int texW = 0, texH = 0;
        std::uint64_t fingerprint = 0;  // of a picture's pixels
        bool opaque = false;            // every pixel fully covered: drawn untinted, it needs no blending
    };
    struct Atlas {
        struct Shelf {
            int y, h, x;  // x: where the next sprite on it goes
        };
        TexturePtr texture;
        int size = 0;  // wide
        int rows = 0;  // tall: up to size
        std::vector<Shelf> shelves;
        int bottom = 0;
        SDL_Rect white{};  // sampled at its middle for fills
    };
    struct Segment {
        std::string text;
        int size = 0;
        bool bold = false;
        int x = 0;       // from the line's left edge
        int ascent = 0;  // of its font, to put it on the line's baseline
    };
    struct Line {
        std::vector<Segment> segments;
        int width = 0, ascent = 0, height = 0;
    };
    struct Layout {
        std::vector<Line> lines;
        int height = 0;
    };

    // Least-recently-used entries with string keys, bounded by count and by a cost sum
    // (bytes, roughly). Find and Insert below keep it.
    template <class V>
    struct Cache {
        struct Entry {
            std::string key;
            V value;
            std::size_t cost;
        };
        std::size_t maxEntries, maxCost;
        std::list<Entry> order{};  // most recent first
        std::unordered_map<std::string, typename std::list<Entry>::iterator> index{};
        std::size_t cost = 0;
    };
    template <class V>
    static V* Find(Cache<V>& cache, const std::string& key);
    template <class V>
    static V& Insert(Cache<V>& cache, const std::string& key, V value, std::size_t cost);
    template <class V>
    static void Empty(Cache<V>& cache);

    TTF_Font* Font(int size, bool bold);
    const Layout& LayoutFor(const std::vector<TextRun>& runs, int maxWidth);
    void BreakLine(const std::vector<Segment>& pieces, int maxWidth, Layout& out);
    void FinishLine(std::vector<Segment>& segments, Layout& out);
    int MeasureWidth(TTF_Font* font, const std::string& text);
    const Sprite* TextSprite(const Segment& seg);
    const Sprite* Disc(int diameter);
    const Sprite* RoundedSprite(int w, int h, int radius);
    // The picture as a sprite of the size it is drawn at: stretched once, not every frame.
    const Sprite* PictureSprite(const PixelImage& image, int w, int h);
    // Caches an ARGB8888 surface under key, in the atlas if it fits.
    const Sprite* Store(const std::string& key, SDL_Surface* surface, std::uint64_t fingerprint, bool opaque);
    bool MakeAtlas(int size, int rows);
    bool AtlasSpot(int w, int h, SDL_Rect& out);
    bool Upload(SDL_Surface* surface, SDL_Rect at);
    void EmptyAtlas();
    // One rectangle of the sprite (null: a fill) in paint order, queued or drawn at once.
    void Draw(const Sprite* sprite, SDL_Rect src, SDL_Rect dst, Color c, bool blend = true);
    // True when a queued fill of dst can be copied instead of blended and look the same:
    // it is opaque, or lies where nothing but the background has been drawn since the
    // clear (c becomes the blended colour).
    bool Unblended(const SDL_Rect& dst, Color& c) const;
    void FillPixels(int x, int y, int w, int h, Color c);
    void FillSpans(Vec2 centre, float radius, Color c);

    SDL_Renderer* mRenderer;
    Options mOptions;
    bool mBatch = false;
    bool mTtfInit = false;
    bool mFontsReady = false;
    // One font per weight, set to the size asked for: each TTF_Font holds its own FreeType
    // face and shaping tables, so one per size would cost them again for every size.
    struct SizedFont {
        FontPtr font;
        int size = 0;
    };
    SizedFont mFonts[2];  // regular, bold
    Cache<Layout> mLayouts{.maxEntries = 256, .maxCost = 8u << 20};
    // Atlas sprites cost nothing here (the atlas is paid for once); own textures their bytes.
    Cache<Sprite> mSprites{.maxEntries = 2048, .maxCost = 64u << 20};
    Atlas mAtlas;
    std::vector<Uint32> mStaging;  // a sprite with its clear border, on its way to the atlas
    std::vector<SDL_Vertex> mVertices;
    std::vector<int> mIndices;
    SDL_Texture* mBatchTexture = nullptr;
    bool mBatchBlend = true;
    SDL_Color mBackground{};  // the last clear's colour
    bool mCleared = false;
    SDL_Rect mTouched{};  // bounds of everything drawn since the clear
    bool mClipEmpty = false;  // a clip with nothing inside: draw nothing until it changes
    Stats mStats;
};

}  // namespace engine
