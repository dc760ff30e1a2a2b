#include "HouseAds.h"

#include <boost/asio/steady_timer.hpp>

#include <sodium.h>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "Log.h"
#include "Png.h"
#include "Service.h"
#include "WebEndpoint.h"

namespace quenlit::server {

namespace {

std::string Base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

// A house picture: a band of the creative's own colour with a grid of dots, the game's
// board in miniature. The headline is drawn over it by the game.
std::string DrawPicture(const std::string& id, bool banner) {
    const int w = banner ? 640 : 540, h = banner ? 100 : 960;
    std::uint32_t hash = 2166136261u;
    for (char c : id) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    auto channel = [&](int shift) { return static_cast<std::uint8_t>(60 + ((hash >> shift) & 0x7f)); };
    Rgb base{channel(0), channel(8), channel(16)};
    Rgb light{static_cast<std::uint8_t>(base.r + 60), static_cast<std::uint8_t>(base.g + 60), static_cast<std::uint8_t>(base.b + 60)};
    Rgb dot{250, 250, 250};
    std::vector<Rgb> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), base);
    const int step = banner ? 25 : 60, radius = banner ? 3 : 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb& p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            if (y < h / 8 || y >= h - h / 8) p = light;
            int dx = (x % step) - step / 2, dy = (y % step) - step / 2;
            if (dx * dx + dy * dy <= radius * radius) p = dot;
        }
    return EncodePng(w, h, pixels);
}

}  // namespace

HouseAds::HouseAds(Service& service) : mService(service), mRandom(std::random_device{}()) {
    for (const CreativeDef& def : service.settings().creatives) {
        std::string png = def.png.empty() ? DrawPicture(def.id, def.kind == "banner") : def.png;
        nlohmann::json answer = {{"fill", true}, {"kind", def.kind}, {"id", def.id}, {"headline", def.headline},
                                 {"target", def.target}, {"png", Base64(png)}};
        mCreatives.push_back(Creative{def.kind, answer.dump()});
    }
}

bool HouseAds::Fills() {
    double fill = mService.settings().adsFill;
    std::lock_guard<std::mutex> lock(mMutex);
    return fill >= 1 || (fill > 0 && std::uniform_real_distribution<double>(0, 1)(mRandom) < fill);
}

void HouseAds::Handle(std::string_view kind, std::string_view query, std::function<void(WebReply)> reply) {
    std::string why;
    std::optional<FormFields> fields = WebEndpoint::DecodeForm(query, why);
    std::string unit;
    if (fields)
        for (const auto& [k, v] : *fields)
            if (k == "unit") unit = v;
    bool usable = !unit.empty() && unit.size() <= 128 && unit.find_first_of("\r\n\t\"\\") == std::string::npos;
    if (!usable) return reply(WebReply{400, "text/plain; charset=utf-8", "want ?unit=ID (an ad unit id)\n"});

    std::string answer = R"({"fill":false})";
    bool filled = false;
    if (Fills()) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (std::size_t tried = 0; tried < mCreatives.size() && !filled; ++tried) {
            const Creative& c = mCreatives[mNext++ % mCreatives.size()];
            if (c.kind != kind) continue;
            answer = c.json;
            filled = true;
        }
    }
    Log::Event("ad", {{"kind", kind}, {"unit", unit}, {"fill", filled}});
    WebReply out{200, "application/json", std::move(answer)};
    std::int64_t latency = mService.settings().adsLatencyMs;
    if (latency <= 0) return reply(std::move(out));
    auto timer = std::make_shared<boost::asio::steady_timer>(mService.NextExecutor(), std::chrono::milliseconds(latency));
    timer->async_wait([timer, reply = std::move(reply), out = std::move(out)](const boost::system::error_code&) mutable {
        reply(std::move(out));
    });
}

}  // namespace quenlit::server
