// Every unit test starts from an empty in-memory platform with the agent at C:\MPerch\MPerch.exe.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "FakePlat.h"
#include "FakePlatConfig.h"

class FakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::Reset();
        fake::ResetConfig();
    }

    static constexpr const char* kFolder = "C:\\MPerch\\";
    static void Settings(const std::string& body) { fake::world().AddFile(std::string(kFolder) + "MPerch.ini", "[M-Perch]\r\n" + body); }
};
