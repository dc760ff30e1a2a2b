// Paints shapes and text on an SDL_Renderer (a window's, or software over a surface).
// Discs and corners are smooth cached textures; fonts, layouts and rendered strings sit in
// bounded caches, so a repeated frame only copies textures. Pictures become textures
// cached by address and rebuilt when the pixels behind that address change. Without a
// font, no text.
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
    // The renderer is borrowed and must outlive the painter.
    explicit SdlPainter(SDL_Renderer* renderer);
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
    // Forgets every texture, for when the renderer has lost them (device reset).
    void DropTextures();

    // Cache misses since construction: what a frame really cost beyond copying textures.
    struct Stats {
        std::size_t layouts = 0;      // texts measured and broken into lines
        std::size_t textRenders = 0;  // strings rasterised by SDL_ttf
        std::size_t discs = 0;        // disc textures built
        std::size_t pictures = 0;     // picture textures built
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

    struct Sprite {
        TexturePtr texture;
        int w = 0, h = 0;
    };
    struct Picture {
        TexturePtr texture;
        std::uint64_t fingerprint = 0;
        bool opaque = false;  // every pixel fully covered: drawn untinted, it needs no blending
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
    void Tint(SDL_Texture* t, Color c);
    void CopyTexture(SDL_Texture* t, SDL_Rect src, SDL_Rect dst);
    void FillPixels(int x, int y, int w, int h, Color c);
    void FillSpans(Vec2 centre, float radius, Color c);
    // The picture as a texture of the size it is drawn at: stretched once, not every frame.
    const Picture* PictureTexture(const PixelImage& image, int w, int h);

    SDL_Renderer* mRenderer;
    bool mTtfInit = false;
    bool mFontsReady = false;
    Cache<FontPtr> mFonts{.maxEntries = 32, .maxCost = SIZE_MAX};
    Cache<Layout> mLayouts{.maxEntries = 256, .maxCost = 8u << 20};
    Cache<Sprite> mTexts{.maxEntries = 1024, .maxCost = 48u << 20};
    Cache<Sprite> mDiscs{.maxEntries = 64, .maxCost = 32u << 20};
    Cache<Picture> mPictures{.maxEntries = 64, .maxCost = 64u << 20};
    bool mClipEmpty = false;  // a clip with nothing inside: draw nothing until it changes
    Stats mStats;
};

}  // namespace engine
