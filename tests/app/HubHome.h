// A fresh HOME (with "Documents") for one test, so that each test of the data
// hub sees a first start; the process HOME comes back afterwards.
#pragma once

#include "core/system/LogManager.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class HubHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = std::getenv("HOME") ? std::getenv("HOME") : "";
        home = tarvo::test::ScratchDir("home");
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        user = home / "Documents" / "Tarvo";
        version = user / "V3_5";
    }
    void TearDown() override
    {
        LogManager::Global.Close();
        setenv("HOME", saved.c_str(), 1);
    }

    std::string saved;
    std::filesystem::path home, user, version;
};
