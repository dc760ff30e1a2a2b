// What the match and its message handling show on the setup screen: names, colours and
// the board-size negotiation. The setup screen registers itself as the current World's
// `SetupView`; while none is registered Instance() is null and nothing is shown.
#pragma once

#include <string>

#include "engine/Math.h"

namespace quenlit {

class SetupView {
public:
    static SetupView* Instance();
    virtual ~SetupView() = default;

    virtual void Show() = 0;
    virtual void SetPlayerName(int player, const std::string& name) = 0;
    virtual void SetOnlineGamePlayerName(int player, const std::string& name) = 0;
    virtual void SetOnlineGamePlayerColor(int player, engine::Color color) = 0;
    virtual void ShowChangeBoardSizePanel() = 0;
    virtual void HideBoardSizeRequestText() = 0;
    virtual void SetBoardSizeSliderToCorrectValue() = 0;
    virtual void SetBoardSizeSliderInteractable(bool v) = 0;
};

}  // namespace quenlit
