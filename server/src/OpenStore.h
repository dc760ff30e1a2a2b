// Picks the store a server runs on from its settings: the SQLite file in the data folder by
// default, PostgreSQL when `store` is a postgresql:// address (builds without libpq say so).
#pragma once

#include <memory>
#include <string>

#include "Settings.h"
#include "Store.h"

namespace quenlit::server {

// Null with `error` set when the store cannot be opened.
std::unique_ptr<Store> OpenStore(const Settings& settings, std::string& error);
// The store's address as it may be logged: a password in it is blanked out.
std::string StoreForLog(const std::string& store);

}  // namespace quenlit::server
