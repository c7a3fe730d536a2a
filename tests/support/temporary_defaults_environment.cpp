// Every test of this binary runs with user defaults in a temporary folder, so that no
// test, not even one that forgets to install its own, reads or writes the user's settings.

#include "support/temporary_user_defaults.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TemporaryDefaultsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_defaults = std::make_unique<TemporaryUserDefaults>(); }
    void TearDown() override { m_defaults.reset(); }

private:
    std::unique_ptr<TemporaryUserDefaults> m_defaults;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new TemporaryDefaultsEnvironment);

} // namespace
