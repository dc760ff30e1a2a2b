// Keeps a stretched panel's lower edge above the advert banner: `bottom` canvas units above
// the parent's lower edge with no banner, and the banner's height more while it shows.
// Follows every change of the banner while the panel is enabled, and applies at once when
// it opens.
#pragma once

#include "engine/Behaviour.h"

namespace quenlit {

class BannerLift : public engine::Behaviour {
public:
    float bottom = 0;

    void OnEnable() override;
    void OnDisable() override;
    void Apply();
};

}  // namespace quenlit
