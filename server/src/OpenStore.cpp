#include "OpenStore.h"

#include "SqliteStore.h"
#ifdef QUENLIT_HAVE_POSTGRES
#include "PostgresStore.h"
#endif

namespace quenlit::server {

namespace {
bool IsPostgres(const std::string& store) { return store.rfind("postgresql://", 0) == 0 || store.rfind("postgres://", 0) == 0; }
}  // namespace

std::unique_ptr<Store> OpenStore(const Settings& settings, std::string& error) {
    if (settings.store.empty() || settings.store == "sqlite") {
        auto store = std::make_unique<SqliteStore>(settings.data.empty() ? Settings::DefaultDataDir() : settings.data);
        error = store->error();
        return error.empty() ? std::move(store) : nullptr;
    }
    if (!IsPostgres(settings.store)) {
        error = "store: want sqlite or a postgresql:// address";
        return nullptr;
    }
#ifdef QUENLIT_HAVE_POSTGRES
    auto store = std::make_unique<PostgresStore>(settings.store);
    error = store->error();
    return error.empty() ? std::move(store) : nullptr;
#else
    error = "store: this quenlit-server was built without PostgreSQL (install libpq-dev and rebuild)";
    return nullptr;
#endif
}

std::string StoreForLog(const std::string& store) {
    if (!IsPostgres(store)) return store.empty() ? "sqlite" : store;
    // postgresql://user:secret@host/db -> postgresql://user:***@host/db
    std::size_t scheme = store.find("://") + 3;
    std::size_t at = store.find('@', scheme);
    std::size_t colon = store.find(':', scheme);
    std::string out = store;
    if (at != std::string::npos && colon != std::string::npos && colon < at) out = store.substr(0, colon + 1) + "***" + store.substr(at);
    // A password may also come as a query parameter.
    if (std::size_t pw = out.find("password="); pw != std::string::npos) {
        std::size_t end = out.find('&', pw);
        out = out.substr(0, pw) + "password=***" + (end == std::string::npos ? "" : out.substr(end));
    }
    return out;
}

}  // namespace quenlit::server
