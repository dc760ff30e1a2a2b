#include "services/Ads.h"

namespace quenlit {

engine::Co Ads::ShowInterstitialAd(float delay) {
    co_await engine::WaitSeconds{delay};
}

}  // namespace quenlit
