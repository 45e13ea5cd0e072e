#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "headless_host.h"

// Sets which Sphere the test build of the plug-in makes at global setup, for
// the life of the object (see test_sphere_factory.cpp).
class SphereChoice {
public:
    explicit SphereChoice(const std::string& choice);
    ~SphereChoice();

    SphereChoice(const SphereChoice&) = delete;
    SphereChoice& operator=(const SphereChoice&) = delete;

private:
    std::string previous;  // empty: the real Sphere
};

// Sets QV_TEST_FAULT, which makes the test build of the plug-in fail on the
// render thread (see test_output_render_timing.cpp), for the life of the object.
class TestFault {
public:
    explicit TestFault(const std::string& fault);
    ~TestFault();

    TestFault(const TestFault&) = delete;
    TestFault& operator=(const TestFault&) = delete;
};

// A fresh headless host over the test build of the plug-in for every test.
// The plug-in makes no Sphere: these tests are about the host protocol.
class PluginTest : public ::testing::Test {
protected:
    PluginTest() : PluginTest("none") {}
    explicit PluginTest(const std::string& sphere) : sphere(sphere) {}

    void SetUp() override;
    void TearDown() override;

    // Global setup, parameter setup, one instance and its sequence setup.
    void StartEffect();
    // Nothing left open with the host after a command.
    void ExpectNothingOpen() const;

    SphereChoice sphere;
    std::unique_ptr<headless::HeadlessHost> host;
};

// The same with the real Sphere and its render thread.
class GpuPluginTest : public PluginTest {
protected:
    GpuPluginTest() : PluginTest("") {}
};

std::string PluginPath();
