// Helpers of the start-up tests: descriptions compiled from small sources, the entries of the authored
// description sources, and folders that hold the probe build of the library with chosen siblings.
#pragma once

#include <gtest/gtest.h>

#include <testkit/fixture.hpp>
#include <testkit/machine.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <xpdfile.h>

namespace ustart {

using testkit::WinPath;

// Compiles "xpd description" plus body into folder/WDRX7T_D.XPD.
inline bool CompileDescription(const std::string& folder, const std::string& body) {
    std::string source = folder + "/fixture.xpds";
    {
        std::ofstream out(source, std::ios::binary);
        out << "xpd description\n" << body << "\n";
    }
    std::string command =
        std::string(USTART_XPDC) + " '" + source + "' -o '" + folder + "/WDRX7T_D.XPD' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return false;
    std::string messages;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), p) != nullptr)
        messages += buffer;
    if (pclose(p) != 0) {
        ADD_FAILURE() << messages;
        return false;
    }
    return true;
}

// Makes a folder holding the probe build of the library beside the shipped siblings and data files it loads.
inline bool CopyProbeBuild(const std::string& folder) {
    if (!CreateDirectoryW(WinPath(folder).c_str(), nullptr))
        return false;
    if (!testkit::CopyHostFile(testkit::TestLibDir() + "/ustart/WDRX7T_U.DLL", folder + "/WDRX7T_U.DLL"))
        return false;
    for (const char* name :
         {"WDRX7T_K.KEY", "WDRX7T__.XPD", "WDRX7T_M.XPD", "WDRX7T_S.DLL", "WDRX7T_R.DLL", "WDRX7T_D.XPD"}) {
        if (!testkit::CopyHostFile(testkit::DriverDir() + "/" + name, folder + "/" + name)) {
            ADD_FAILURE() << name;
            return false;
        }
    }
    return true;
}

// Compiles the shipped description sources into folder/WDRX7T_D.XPD with one text of the model source
// replaced: a model that differs from the shipped one in that line.
inline bool CompileShippedWith(const std::string& folder, const std::string& from, const std::string& to) {
    std::string source = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.xpds");
    const size_t at = source.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "the model source has no " << from;
        return false;
    }
    source.replace(at, from.size(), to);
    {
        std::ofstream out(folder + "/model.xpds", std::ios::binary);
        out << source;
    }
    const std::string command = std::string(USTART_XPDC) + " '" + folder + "/model.xpds' '" +
                                testkit::SourceDir() + "/data/q8450n/WDRX7T_D.ui.xpds' -o '" + folder +
                                "/WDRX7T_D.XPD' 2>&1";
    return std::system(command.c_str()) == 0;
}

// The same with several texts replaced, each in the model source or, when that lacks it, in the display
// texts source.
inline bool CompileShippedWithAll(const std::string& folder,
                                  const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string model = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.xpds");
    std::string ui = testkit::ReadHostFile(testkit::SourceDir() + "/data/q8450n/WDRX7T_D.ui.xpds");
    for (const auto& [from, to] : edits) {
        std::string* text = model.find(from) != std::string::npos ? &model : &ui;
        const size_t at = text->find(from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the description sources have no " << from;
            return false;
        }
        text->replace(at, from.size(), to);
    }
    std::ofstream(folder + "/model.xpds", std::ios::binary) << model;
    std::ofstream(folder + "/ui.xpds", std::ios::binary) << ui;
    const std::string command = std::string(USTART_XPDC) + " '" + folder + "/model.xpds' '" + folder +
                                "/ui.xpds' -o '" + folder + "/WDRX7T_D.XPD' 2>&1";
    return std::system(command.c_str()) == 0;
}

// The entries ("entry KEY \"TEXT\"" and "pair KEY \"VALUE\"") of the description sources, by section, read
// from the source text itself.
class SourceText {
public:
    SourceText() {
        for (const char* name : {"WDRX7T_D.xpds", "WDRX7T_D.ui.xpds"})
            Read(testkit::SourceDir() + "/data/q8450n/" + name);
    }
    // The text of the entry key of a section; empty when there is none.
    std::u16string Text(const std::string& section, const std::string& key) const {
        auto s = sections_.find(section);
        if (s == sections_.end())
            return u"";
        for (const auto& [k, v] : s->second) {
            if (k == key)
                return testkit::W(v);
        }
        return u"";
    }
    bool Has(const std::string& section) const { return sections_.count(section) != 0; }

private:
    void Read(const std::string& path) {
        std::istringstream in(testkit::ReadHostFile(path));
        std::string line, section;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "section") {
                words >> section;
                sections_[section];
            } else if ((word == "entry" || word == "pair") && !section.empty()) {
                std::string key;
                words >> key;
                size_t q = line.find('"', line.find(key) + key.size());
                if (q == std::string::npos)
                    continue;
                std::string text;
                for (size_t i = q + 1; i < line.size() && line[i] != '"'; i++) {
                    if (line[i] == '\\' && i + 1 < line.size())
                        i++;
                    text += line[i];
                }
                sections_[section].emplace_back(key, text);
            }
        }
    }
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections_;
};

} // namespace ustart
