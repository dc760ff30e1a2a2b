// Feeds arbitrary frames to the games service's envelope decoder and its field readers:
// every frame must end in a request or an error code, never a crash, and whatever reply
// the server would build from it must serialise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using quenlit::server::BadRequest;
    using quenlit::server::Envelope;
    std::string_view frame(reinterpret_cast<const char*>(data), size);
    Envelope e = Envelope::Decode(frame, 4096);
    if (!e.ok()) {
        if (e.error().empty() || e.id() > Envelope::MAX_ID) std::abort();
        (void)Envelope::Failure(e.id(), e.error(), e.why());
        return 0;
    }
    if (e.id() == 0 || e.op().empty()) std::abort();
    auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const BadRequest& bad) {
            if (bad.code.empty()) std::abort();
        }
    };
    for (const char* name : {"name", "data", "to", "score", "percent", "reliable", "start", "invite", "id", "op"}) {
        attempt([&] { (void)e.Text(name, 64); });
        attempt([&] { (void)e.Integer(name, INT64_MIN, INT64_MAX); });
        attempt([&] { (void)e.Number(name, 0, 100); });
        attempt([&] { (void)e.Flag(name, true); });
        attempt([&] { (void)e.TextList(name, 4, 64, true); });
        attempt([&] { (void)e.Choice(name, {"top", "player"}); });
        attempt([&] { (void)Envelope::Reply(e.id(), {{"data", e.Text(name, 4096)}}); });
    }
    return 0;
}
