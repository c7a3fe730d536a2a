/*
 * Checks SharedInstance through Service. shared() answers the installed instance, or, with none
 * installed, the one defaultShared() gives. setShared() returns the instance it replaces.
 * Destroying the installed instance falls back to the default, while destroying any other changes
 * nothing. The fixture installs nullptr before and after each test, so an instance from one test
 * never reaches the next.
 */
#include "platform/shared_instance.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Service : public SharedInstance<Service> {
public:
    virtual ~Service() = default;

private:
    // The friend lets SharedInstance call the private defaultShared().
    friend SharedInstance<Service>;
    static Service* defaultShared()
    {
        // A function-local static is built on first use, so each call returns the same address.
        static Service fallback;
        return &fallback;
    }
};

class SharedInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { Service::setShared(nullptr); }
    void TearDown() override { Service::setShared(nullptr); }
};

} // namespace

TEST_F(SharedInstanceTest, InstallingAnswersTheInstanceAndReturnsThePreviousOne)
{
    Service* fallback = Service::shared();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(Service::shared(), fallback) << "the default is made once";

    Service outer;
    Service inner;
    EXPECT_EQ(Service::setShared(&outer), nullptr);
    EXPECT_EQ(Service::shared(), &outer);
    EXPECT_EQ(Service::setShared(&inner), &outer);
    EXPECT_EQ(Service::shared(), &inner);
    EXPECT_EQ(Service::setShared(&outer), &inner);
    EXPECT_EQ(Service::shared(), &outer);
    EXPECT_EQ(Service::setShared(nullptr), &outer);
    EXPECT_EQ(Service::shared(), fallback);
}

TEST_F(SharedInstanceTest, DestroyedInstanceUninstallsOnlyItself)
{
    Service* fallback = Service::shared();
    // Held on the heap so that reset() can destroy it while shared() is still checked afterwards.
    auto installed = std::make_unique<Service>();
    {
        Service bystander;
        Service::setShared(installed.get());
    }
    EXPECT_EQ(Service::shared(), installed.get()) << "destroying another instance changes nothing";

    installed.reset();
    EXPECT_EQ(Service::shared(), fallback) << "no dangling pointer after the installed one went";
}
