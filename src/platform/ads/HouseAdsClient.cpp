/*
 * Draws house adverts and gives the game handles to load, show and destroy them. Each handle
 * shares a Slot with the client: LoadAd starts a coroutine that asks the server, decodes the
 * picture, stores the result in the Slot and raises the handle's event. A banner's Show and Hide
 * only set a flag, which LateUpdate turns into the visible view, while an interstitial's Show
 * opens its view at once. A generation number in the Slot lets a newer load or a Destroy silence
 * answers still on their way. Awake has to run first, because the handles find the client through
 * the World's registry.
 */
#include "platform/ads/HouseAdsClient.h"

#include <algorithm>
#include <optional>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/ImageDecoder.h"
#include "engine/PercentEscape.h"
#include "engine/WebRequest.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "platform/ads/AdCreative.h"

namespace quenlit::platform {

// One banner view or interstitial as the service keeps it. The game's handle points at
// it; once the handle is destroyed (or Destroy is called) the slot is dead and no
// notification reaches anybody.
struct HouseAdsClient::Slot {
    std::string kind;  // "banner" or "interstitial"
    std::string unit;
    // Plain pointers back to the handle, set in its constructor and cleared by its Destroy. A live
    // slot has just one of the two set, the one that matches its kind.
    BannerView* banner = nullptr;
    InterstitialAd* interstitial = nullptr;
    std::uint64_t generation = 0;  // a newer load or a destroy makes older answers moot
    // Empty until a load succeeds; a later failed load leaves the earlier advert here.
    std::optional<AdCreative> creative;
    engine::PixelImageRef picture;
    bool loaded = false;
    bool shown = false;  // banner: asked to show and not hidden since
    bool alive() const { return banner || interstitial; }
};

namespace {

using engine::Color;
using engine::GameObject;

// Encodes whatever is not an unreserved URL character, so an '&' or '=' in an ad unit id cannot
// start another query parameter.
std::string Escape(const std::string& text) {
    return engine::PercentEscaped(text, [](unsigned char c, std::size_t) { return !engine::IsUrlUnreserved(c); });
}

// Calls a handler on a copy, so the handler may destroy the object it belongs to.
void Raise(const AdHandler& handler, const AdEventArgs& args) {
    AdHandler copy = handler;
    if (copy) copy(args);
}

// The handle shares its slot with the client and with loads under way, so these can outlive the
// handle and find out through alive() that it is gone.
class HouseBanner final : public BannerView {
public:
    explicit HouseBanner(std::shared_ptr<HouseAdsClient::Slot> slot) : mSlot(std::move(slot)) { mSlot->banner = this; }
    ~HouseBanner() override { Destroy(); }
    void LoadAd(const AdRequest&) override {
        if (HouseAdsClient* c = HouseAdsClient::Instance(); c && mSlot->alive()) c->StartLoad(mSlot);
    }
    // Only records the wish, so it may come before the load ends; LateUpdate shows the view once
    // there is a creative. After Destroy it records false.
    void Show() override { mSlot->shown = mSlot->alive(); }
    void Hide() override { mSlot->shown = false; }
    // Also run by the destructor, so it may run twice; the second run clears the same fields and
    // raises the generation again.
    void Destroy() override {
        mSlot->banner = nullptr;
        mSlot->shown = false;
        ++mSlot->generation;
    }
    // Depends on the screen alone, not on whether an advert has loaded; 0 without a World or after
    // Destroy.
    float GetHeightInPixels() const override {
        engine::World* w = engine::World::CurrentOrNull();
        return w && mSlot->alive() ? HouseAdsClient::SmartBannerHeight(w->screen()) : 0;
    }

private:
    std::shared_ptr<HouseAdsClient::Slot> mSlot;
};

class HouseInterstitial final : public InterstitialAd {
public:
    explicit HouseInterstitial(std::shared_ptr<HouseAdsClient::Slot> slot) : mSlot(std::move(slot)) { mSlot->interstitial = this; }
    ~HouseInterstitial() override { Destroy(); }
    void LoadAd(const AdRequest&) override {
        if (HouseAdsClient* c = HouseAdsClient::Instance(); c && mSlot->alive()) c->StartLoad(mSlot);
    }
    bool IsLoaded() const override { return mSlot->alive() && mSlot->loaded; }
    // Does nothing unless a load has succeeded since the last showing, because Open clears the
    // loaded flag that IsLoaded reads.
    void Show() override {
        if (HouseAdsClient* c = HouseAdsClient::Instance(); c && IsLoaded()) c->Open(mSlot);
    }
    // Does not close a view already on screen: the client holds the slot too, and closing it later
    // raises no event because the pointer here is null.
    void Destroy() override {
        mSlot->interstitial = nullptr;
        mSlot->loaded = false;
        ++mSlot->generation;
    }

private:
    std::shared_ptr<HouseAdsClient::Slot> mSlot;
};

engine::Image* Fill(GameObject& go, Color color) {
    auto* img = go.AddComponent<engine::Image>();
    img->color = color;
    return img;
}

engine::Text* Headline(GameObject& parent, float size) {
    GameObject* go = parent.AddChild("Headline");
    go->rectTransform().SetStretch({0, 0}, {1, 1});
    auto* t = go->AddComponent<engine::Text>();
    t->fontSize = size;
    t->bold = true;
    t->color = Color::White();
    t->richText = false;  // the server's words, shown as they are
    return t;
}

// A picture of the given aspect, as large as fits in `box` (canvas units), centred.
void Fit(engine::Image& picture, engine::Vec2 box) {
    // With no picture, or one of height 0, the aspect falls back to a square, which also avoids a
    // division by zero.
    const engine::PixelImage* p = picture.sprite->get();
    float aspect = p && p->height > 0 ? static_cast<float>(p->width) / static_cast<float>(p->height) : 1;
    // The width is capped by the box's width and by what its height allows. In a 1000 by 100 box,
    // aspect 4 gives 400 by 100, and aspect 20 gives 1000 by 50.
    float w = std::min(box.x, box.y * aspect);
    picture.gameObject().rectTransform().SetAnchored({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {w, w / aspect});
}

}  // namespace

AdsSdk* AdsSdk::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<AdsSdk>() : nullptr;
}

HouseAdsClient* HouseAdsClient::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<HouseAdsClient>() : nullptr;
}

// Works in density-independent units, 160 dpi being density 1, and converts back to pixels at the
// end. A height of 1280 at 320 dpi is density 2 and 640 units, so 50 units and 100 pixels. An
// unknown dpi (0 or less) counts as 160. The limits 400 and 720 belong to the smaller size.
float HouseAdsClient::SmartBannerHeight(const engine::Screen& screen) {
    float density = (screen.dpi > 0 ? screen.dpi : 160.0f) / 160.0f;
    float heightDp = static_cast<float>(screen.height) / density;
    float dp = heightDp <= 400 ? 32.0f : heightDp <= 720 ? 50.0f : 90.0f;
    return dp * density;
}

// Registers the one object under two types: AdsSdk::Instance() looks up the interface, the handles
// look up the class itself. OnDestroy has to undo both.
void HouseAdsClient::Awake() {
    world().RegisterInstance(this);
    world().RegisterInstance<AdsSdk>(this);
    BuildViews();
}

void HouseAdsClient::OnDestroy() {
    world().UnregisterInstance(this);
    world().UnregisterInstance<AdsSdk>(this);
}

// Builds both views once, inactive; LateUpdate and Open fill and show them later.
void HouseAdsClient::BuildViews() {
    GameObject& root = gameObject();
    root.rectTransform();
    auto* canvas = root.AddComponent<engine::Canvas>();
    canvas->sortingOrder = OVERLAY_SORTING_ORDER;

    mBanner = root.AddChild("AdBanner");
    // Both anchors lie on the bottom edge, so the banner has no height until LateUpdate sets its
    // offsetMax.
    mBanner->rectTransform().SetStretch({0, 0}, {1, 0});
    Fill(*mBanner, Color{0.12f, 0.14f, 0.18f, 1});
    // The slot is read when the press comes, not now, so the listener follows whichever banner is
    // newest by then.
    mBanner->AddComponent<engine::Button>()->AddListener([this] { Click(mBannerShown); });
    GameObject* picture = mBanner->AddChild("Picture");
    picture->rectTransform();
    mBannerPicture = Fill(*picture, Color::White());
    mBannerPicture->raycastTarget = false;
    mBannerHeadline = Headline(*mBanner, 40);
    mBanner->SetActive(false);

    mInterstitial = root.AddChild("AdInterstitial");
    mInterstitial->rectTransform().SetStretch({0, 0}, {1, 1});
    // Opaque and over everything: nothing under it can be pressed while it shows.
    Fill(*mInterstitial, Color{0.05f, 0.06f, 0.08f, 1});
    GameObject* card = mInterstitial->AddChild("Picture");
    card->rectTransform();
    mInterstitialPicture = Fill(*card, Color::White());
    // The button sits on the card and not on the backdrop, so a press beside the picture does not
    // open the target.
    card->AddComponent<engine::Button>()->AddListener([this] { Click(mInterstitialShown); });
    mInterstitialHeadline = Headline(*card, 60);
    // Replaces the full stretch from Headline with the top fifth of the card.
    mInterstitialHeadline->gameObject().rectTransform().SetStretch({0, 0.8f}, {1, 1}, 30, 0, 30, 0);
    GameObject* close = mInterstitial->AddChild("CloseButton");
    close->rectTransform().SetAnchored({1, 1}, {1, 1}, {-30, -30}, {130, 130});
    auto* closeImage = Fill(*close, Color{1, 1, 1, 0.9f});
    closeImage->shape = engine::Image::Shape::Circle;
    close->AddComponent<engine::Button>()->AddListener([this] { CloseInterstitial(); });
    GameObject* cross = close->AddChild("Glyph");
    cross->rectTransform().SetStretch({0, 0}, {1, 1});
    auto* crossText = cross->AddComponent<engine::Text>();
    crossText->text = "\xC3\x97";
    crossText->fontSize = 80;
    crossText->color = Color{0.1f, 0.1f, 0.1f, 1};
    mInterstitial->SetActive(false);
}

// Posted rather than called, so the callback does not run inside this call; an empty one is not
// posted.
void HouseAdsClient::Initialize(std::function<void()> done) {
    if (done) world().Post(std::move(done));
}

// Size and position are ignored, since the banner is always laid out across the bottom. An older
// banner's slot still loads and raises its events but is no longer drawn.
std::unique_ptr<BannerView> HouseAdsClient::CreateBanner(const std::string& adUnitId, BannerView::Size, BannerView::Position) {
    auto slot = std::make_shared<Slot>();
    slot->kind = "banner";
    slot->unit = adUnitId;
    mBannerShown = slot;  // one banner view at a time: the newest is the one drawn
    return std::make_unique<HouseBanner>(slot);
}

// The client keeps no reference of its own here; it takes one in Open, when the interstitial goes
// on screen.
std::unique_ptr<InterstitialAd> HouseAdsClient::CreateInterstitial(const std::string& adUnitId) {
    auto slot = std::make_shared<Slot>();
    slot->kind = "interstitial";
    slot->unit = adUnitId;
    return std::make_unique<HouseInterstitial>(slot);
}

void HouseAdsClient::Note(const Slot& slot, const char* what, const std::string& detailKey, const std::string& detail) {
    std::vector<engine::LogField> fields{{"kind", slot.kind}, {"what", what}};
    if (!detailKey.empty()) fields.emplace_back(detailKey, detail);
    world().Log("ad", std::move(fields));
}

void HouseAdsClient::SetSource(std::function<bool()> enabled, std::function<std::string()> endpoint) {
    mEnabled = std::move(enabled);
    mEndpoint = std::move(endpoint);
}

// The raised number is handed to the coroutine as its ticket. If a second call makes it 2 while
// the first load still waits, that load holds 1, sees the mismatch and ends without a
// notification.
void HouseAdsClient::StartLoad(const std::shared_ptr<Slot>& slot) {
    StartCoroutine(Load(slot, ++slot->generation));
}

// Takes the slot by value: the coroutine runs on after StartLoad has returned, so a reference
// could dangle.
engine::Co HouseAdsClient::Load(std::shared_ptr<Slot> slot, std::uint64_t generation) {
    // Loads start in the frame after they are asked for, as a service's own thread would.
    co_await engine::WaitFrames{1};
    if (slot->generation != generation || !slot->alive()) co_return;
    Note(*slot, "request", "unit", slot->unit);
    std::string why;
    std::optional<AdCreative> creative;
    engine::PixelImageRef picture;
    // Both functions are tested before the first is called, as calling an empty std::function
    // throws.
    if (!mEnabled || !mEndpoint || !mEnabled()) {
        why = "no fill (adverts are off)";
    } else {
        // Read once, so the request and the parsing of its answer use the same address even if the
        // setting changes in between.
        std::string endpoint = mEndpoint();
        auto request = world().web().Get(endpoint + "/ads/" + slot->kind + "?unit=" + Escape(slot->unit));
        co_await engine::WebRequest::Wait(request);
        if (!request->error().empty()) why = request->error();
        else creative = AdCreative::Parse(request->text(), slot->kind, endpoint, why);
        // Decoding happens before anything is stored. A failure drops the creative, so the one
        // test further down decides between loaded and failed.
        if (creative && !(picture = engine::ImageDecoder::DecodeImage(creative->png))) {
            creative.reset();
            why = "a picture that does not decode";
        }
    }
    // Checked again because frames passed during the request, and the handle may have been
    // destroyed or reloaded. It also guarantees that one of the two pointers used below is set.
    if (slot->generation != generation || !slot->alive()) co_return;
    if (creative) {
        // The slot is filled before the event goes out, so a handler that calls Show from
        // OnAdLoaded finds the advert ready.
        slot->creative = std::move(creative);
        slot->picture = std::move(picture);
        slot->loaded = true;
        Note(*slot, "loaded", "id", slot->creative->id);
        Raise(slot->banner ? slot->banner->OnAdLoaded : slot->interstitial->OnAdLoaded, AdEventArgs{});
    } else {
        // The old creative and picture stay, so a banner on screen keeps its last advert when a
        // reload fails.
        slot->loaded = false;
        Note(*slot, "failed", "why", why);
        AdFailedToLoadEventArgs args;
        args.message = why;
        Raise(slot->banner ? slot->banner->OnAdFailedToLoad : slot->interstitial->OnAdFailedToLoad, args);
    }
}

void HouseAdsClient::Open(const std::shared_ptr<Slot>& slot) {
    slot->loaded = false;  // one load, one showing
    // Holding the slot keeps click and close working even if the game drops its handle while the
    // view is up.
    mInterstitialShown = slot;
    mInterstitialPicture->sprite = slot->picture;
    mInterstitialHeadline->text = slot->creative ? slot->creative->headline : "";
    mInterstitial->SetActive(true);
    Note(*slot, "opening", "id", slot->creative ? slot->creative->id : "");
    if (slot->interstitial) Raise(slot->interstitial->OnAdOpening, AdEventArgs{});
}

void HouseAdsClient::CloseInterstitial() {
    // Emptying the member and hiding the view come before the event, so a handler that opens
    // another interstitial from OnAdClosed does not have it hidden or its slot cleared afterwards.
    std::shared_ptr<Slot> slot = std::move(mInterstitialShown);
    mInterstitial->SetActive(false);
    if (!slot) return;
    Note(*slot, "closed");
    if (slot->interstitial) Raise(slot->interstitial->OnAdClosed, AdEventArgs{});
}

// Ignores a press when there is no slot or no creative. An interstitial stays open after a click.
void HouseAdsClient::Click(const std::shared_ptr<Slot>& slot) {
    if (!slot || !slot->creative) return;
    Note(*slot, "click", "target", slot->creative->target);
    world().platform().OpenURL(slot->creative->target);
}

// True tells the caller that the key was used up by closing the interstitial.
bool HouseAdsClient::OnBackKey() {
    if (!interstitialShowing()) return false;
    CloseInterstitial();
    return true;
}

bool HouseAdsClient::bannerShowing() const { return mBanner && mBanner->activeSelf(); }
bool HouseAdsClient::interstitialShowing() const { return mInterstitial && mInterstitial->activeSelf(); }

// The views follow the screen (it turns) and the banner view's state every frame.
void HouseAdsClient::LateUpdate() {
    if (!mCanvas) mCanvas = gameObject().GetComponent<engine::Canvas>();
    engine::Rect screen = mCanvas->rootRect();
    const Slot* banner = mBannerShown.get();
    // A banner is drawn only if its handle lives, it was asked to show and a load has succeeded;
    // Destroy therefore hides it at the next LateUpdate.
    bool show = banner && banner->alive() && banner->shown && banner->creative;
    // Compared with the view's present state, so an event is logged on a change and not every
    // frame.
    if (show != mBanner->activeSelf()) {
        mBanner->SetActive(show);
        if (banner) Note(*banner, show ? "shown" : "hidden");
    }
    // Laid out again only when what the layout comes from changed (a banner on a waiting
    // board costs a comparison a frame).
    const bool interstitial = mInterstitial->activeSelf();
    // The recorded canvas size starts at -1, which no real canvas matches, so the first frame gets
    // a layout.
    if (mLaidOut.canvasW == screen.w && mLaidOut.canvasH == screen.h && mLaidOut.interstitial == interstitial && mLaidOut.banner == show) {
        const engine::Screen& s = world().screen();
        // Pictures are compared by address. The !show test must come first, because banner may be
        // null when nothing is shown.
        if (mLaidOut.screen.width == s.width && mLaidOut.screen.height == s.height && mLaidOut.screen.dpi == s.dpi &&
            (!interstitial || mLaidOut.interstitialPicture == mInterstitialPicture->sprite->get()) &&
            (!show || (mLaidOut.bannerPicture == banner->picture.get() && mLaidOut.headline == banner->creative->headline)))
            return;
    }
    mLaidOut = Layout{screen.w, screen.h, world().screen(), interstitial, mInterstitialPicture->sprite->get(), show,
                      show ? banner->picture.get() : nullptr, show ? banner->creative->headline : std::string()};
    // Leaves 60 units at each side and 160 above and below: a 1080 by 1920 canvas gives a 960 by
    // 1600 box, and a square picture becomes 960 by 960.
    if (interstitial) Fit(*mInterstitialPicture, {screen.w - 120, screen.h - 320});
    if (!show) return;
    // Turns pixels into canvas units: 100 pixels at a scale factor of 2 are 50 units, and the
    // headline's font size becomes 15.
    float height = SmartBannerHeight(world().screen()) / mCanvas->scaleFactor();
    mBanner->rectTransform().offsetMax = {0, height};
    mBannerPicture->sprite = banner->picture;
    mBannerHeadline->text = banner->creative->headline;
    mBannerHeadline->fontSize = height * 0.3f;
    Fit(*mBannerPicture, {screen.w, height});
}

}  // namespace quenlit::platform
