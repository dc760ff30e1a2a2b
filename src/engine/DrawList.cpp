#include "engine/DrawList.h"

namespace engine {

bool DrawList::TextOp::operator==(const TextOp& o) const {
    if (!SameRect(r, o.r) || h != o.h || v != o.v || !(c == o.c) || runs.size() != o.runs.size()) return false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun &a = runs[i], &b = o.runs[i];
        if (a.text != b.text || a.bold != b.bold || a.size != b.size || a.newline != b.newline) return false;
    }
    return true;
}

void DrawList::Replay(Painter& target) const {
    for (const auto& op : mOps) {
        std::visit(
            [&](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, ClearOp>)
                    target.Clear(o.c);
                else if constexpr (std::is_same_v<T, RectOp>)
                    target.FillRect(o.r, o.c);
                else if constexpr (std::is_same_v<T, RoundedOp>)
                    target.FillRoundedRect(o.r, o.radius, o.c);
                else if constexpr (std::is_same_v<T, CircleOp>)
                    target.FillCircle(o.centre, o.radius, o.c);
                else
                    target.DrawText(o.r, o.runs, o.h, o.v, o.c);
            },
            op);
    }
}

}  // namespace engine
