/*
 * Keeps the two installed ad services alive by shared ownership and lends them out as plain
 * pointers, null when none is installed.
 */
#include "ads/ad_services.h"

namespace ads {
namespace {
std::shared_ptr<PrimaryAdNetwork> g_primary;
std::shared_ptr<SecondAdService> g_second;
}  // namespace

void SetAdServices(std::shared_ptr<PrimaryAdNetwork> primary, std::shared_ptr<SecondAdService> second) {
  g_primary = std::move(primary);
  g_second = std::move(second);
}
PrimaryAdNetwork* Primary() { return g_primary.get(); }
SecondAdService* Second() { return g_second.get(); }

}  // namespace ads
