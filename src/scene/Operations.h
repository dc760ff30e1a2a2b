// Named operations as buttons and callers invoke them ("GameUI.Rematch"), so scripts,
// bots and bug reports can drive the game the way a person does.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quenlit {

class Operations {
public:
    // Returns an empty text on success, else what went wrong.
    using Fn = std::function<std::string(const std::vector<std::string>& args)>;

    static Operations& Get();
    void Add(std::string name, Fn fn) { mOps[std::move(name)] = std::move(fn); }
    bool Has(const std::string& name) const { return mOps.count(name) != 0; }
    std::string Call(const std::string& name, const std::vector<std::string>& args) const;
    std::vector<std::string> Names() const;

private:
    Operations();
    void AddShellOperations();
    void AddMatchOperations();      // the match, its dialogs and the chat
    void AddBluetoothOperations();  // the Bluetooth screen and bridge
    void AddWifiOperations();       // the Wi-Fi Direct screen and bridge
    void AddGamesServiceOperations();  // the games service's own screens and calls
    void AddOnlineOperations();        // online play's screen and invitation dialog
    // An operation without arguments on a single-instance class.
    template <class T, void (T::*Method)()>
    void AddPlain(std::string name);
    std::map<std::string, Fn> mOps;
};

}  // namespace quenlit
