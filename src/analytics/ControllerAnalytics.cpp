/*
 * Lets one registered instance start the event analytics service and turn each impression that has
 * a finite revenue into two events. Awake hands a shared atomic to the dependency check, Update
 * polls it until a result arrives and then finishes the start once. The impression handler is
 * connected in Awake and runs independently of that check, until OnDestroy disconnects it.
 */
#include "analytics/ControllerAnalytics.h"

#include <cmath>
#include <string>

#include "BuildSettings.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/services/Services.h"

void ControllerAnalytics::Awake() {
    // A duplicate returns before it creates a status or connects a handler, so its Update and
    // OnDestroy find null and 0 and do nothing.
    if (Instance.get()) {
        // Its scene was loaded again: the registered one already reports every impression.
        gameObject()->setActive(false);
        pb::Destroy(gameObject());
        return;
    }
    Instance = this;
    pb::engine().dontDestroyOnLoad(gameObject());

    // The check may complete on the service's own thread, which must not touch the game:
    // it only hands the status over, and Update acts on it on the main thread.
    dependencyStatus_ = std::make_shared<std::atomic<int>>(kStatusPending);
    // The callback owns a copy of the shared pointer, so a check that completes after this
    // component is gone still has an atomic to write to.
    pb::eventAnalytics().checkAndFixDependencies(
        [status = dependencyStatus_](int result) { status->store(result); });

    // The handler holds a Ref and tests it at each impression, where a captured this could dangle.
    pb::Ref<ControllerAnalytics> self(this);
    impressionToken_ =
        pb::ads().onImpressionData.connect([self](const pb::ImpressionData& impression) {
            if (ControllerAnalytics* analytics = self.get())
                analytics->OnImpressionTrackedEvent(impression);
        });
}

void ControllerAnalytics::Update() {
    if (!dependencyStatus_) return;
    const int status = dependencyStatus_->load();
    if (status == kStatusPending) return;
    // Dropping the pointer makes every later Update return at its first line, so the result is
    // handled once.
    dependencyStatus_.reset();
    dependenciesChecked(status);
}

void ControllerAnalytics::dependenciesChecked(int status) {
    pb::EventAnalytics& analytics = pb::eventAnalytics();
    analytics.setCollectionEnabled(true);
    if (status == 0)
        analytics.initializeDefaultApp();
    else
        pb::log::error("analytics: the event analytics dependencies are not available (status " +
                       std::to_string(status) + ")");
}

void ControllerAnalytics::OnDestroy() {
    if (impressionToken_ != 0) pb::ads().onImpressionData.disconnect(impressionToken_);
    impressionToken_ = 0;
}

std::vector<pb::AnalyticsParameter> ControllerAnalytics::revenueParameters(
    const pb::ImpressionData& impressionData) {
    std::vector<pb::AnalyticsParameter> params;
    params.push_back({"ad_platform", std::string(pb::build::kAdPlatform)});
    params.push_back({"ad_source", impressionData.adNetwork});
    params.push_back({"ad_unit_name", impressionData.instanceName});
    params.push_back({"ad_format", impressionData.adUnit});
    params.push_back({"value", impressionData.revenue.value_or(0.0)});
    params.push_back({"currency", std::string("USD")});
    return params;
}

void ControllerAnalytics::OnImpressionTrackedEvent(const pb::ImpressionData& impressionData) {
    // A missing revenue is passed over silently and a NaN or infinite one with a warning; a
    // revenue of 0 is still reported.
    if (!impressionData.revenue) return;
    if (!std::isfinite(*impressionData.revenue)) {
        pb::log::warn("analytics: an impression from " + pb::log::quote(impressionData.adNetwork) +
                      " has no usable revenue; not reported");
        return;
    }
    const std::vector<pb::AnalyticsParameter> params = revenueParameters(impressionData);
    pb::EventAnalytics& analytics = pb::eventAnalytics();
    analytics.logEvent("ad_impression", params);
    analytics.logEvent("custom_ad_impression", params);
}
