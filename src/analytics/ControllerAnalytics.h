// Starts the event analytics service and reports the revenue of every advertisement
// impression to it (boot scene; survives scene loads).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "pb/core/Component.h"
#include "pb/services/Advertising.h"
#include "pb/services/Analytics.h"

class ControllerAnalytics : public pb::Behaviour<ControllerAnalytics> {
public:
    static inline pb::Ref<ControllerAnalytics> Instance;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Reports the impression under "ad_impression" and "custom_ad_impression"; an impression
    // without a revenue sends nothing.
    void OnImpressionTrackedEvent(const pb::ImpressionData& impressionData);

    // The six ad-revenue parameters of an impression that has a revenue.
    static std::vector<pb::AnalyticsParameter> revenueParameters(
        const pb::ImpressionData& impressionData);

    // The dependency check's status before it has completed.
    static constexpr int kStatusPending = -1'000'000;

private:
    void dependenciesChecked(int status);

    // Written by the service's thread, read here on the main thread.
    std::shared_ptr<std::atomic<int>> dependencyStatus_;
    uint64_t impressionToken_ = 0;
};
