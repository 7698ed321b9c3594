#pragma once
// The record the stand-in engine appends to the file named by OST_ENGINE_RECORD, one
// run after another, and the reader the tests use. Every field is a keyword, a space,
// a byte count and a line break, then that many bytes and a line break, so arguments
// and scripts come back byte for byte.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ost::testing {

inline constexpr const char* kEngineRecordVariable = "OST_ENGINE_RECORD";

struct EngineScript {
    std::string name;     // as given after +exec
    std::string path;     // absolute path where the engine found it; empty when it did not
    std::string content;  // its bytes
};

struct EngineRun {
    std::vector<std::string> argv;  // argv[0] is the program as started
    std::string cwd;
    std::vector<EngineScript> scripts;

    // The arguments after the program, joined by single spaces.
    std::string arguments() const
    {
        std::string text;
        for (std::size_t i = 1; i < argv.size(); ++i)
            text += (i > 1 ? " " : "") + argv[i];
        return text;
    }
    const EngineScript* script(const std::string& name) const
    {
        for (const auto& s : scripts)
            if (s.name == name)
                return &s;
        return nullptr;
    }
};

inline void AppendField(std::string& out, const char* keyword, const std::string& bytes)
{
    out.append(keyword).append(" ").append(std::to_string(bytes.size())).append("\n").append(bytes).append("\n");
}

inline std::string EncodeRun(const EngineRun& run)
{
    std::string out = "run\n";
    for (const auto& arg : run.argv)
        AppendField(out, "arg", arg);
    AppendField(out, "cwd", run.cwd);
    for (const auto& script : run.scripts) {
        AppendField(out, "exec", script.name);
        AppendField(out, "path", script.path);
        AppendField(out, "content", script.content);
    }
    return out + "end\n";
}

// Every complete run in text; a run still being written is left out.
inline std::vector<EngineRun> DecodeRuns(const std::string& text)
{
    std::vector<EngineRun> runs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line != "run")
            break;
        EngineRun run;
        bool complete = false;
        while (std::getline(in, line)) {
            if (line == "end") {
                complete = true;
                break;
            }
            const auto space = line.find(' ');
            if (space == std::string::npos)
                return runs;
            const std::string keyword = line.substr(0, space);
            const std::size_t length = std::stoul(line.substr(space + 1));
            std::string bytes(length, '\0');
            if (!in.read(bytes.data(), static_cast<std::streamsize>(length)) || in.get() != '\n')
                return runs;
            if (keyword == "arg")
                run.argv.push_back(bytes);
            else if (keyword == "cwd")
                run.cwd = bytes;
            else if (keyword == "exec")
                run.scripts.push_back({bytes, {}, {}});
            else if (keyword == "path" && !run.scripts.empty())
                run.scripts.back().path = bytes;
            else if (keyword == "content" && !run.scripts.empty())
                run.scripts.back().content = bytes;
        }
        if (!complete)
            break;
        runs.push_back(std::move(run));
    }
    return runs;
}

inline std::vector<EngineRun> ReadRuns(const std::string& recordPath)
{
    std::ifstream file(recordPath, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return DecodeRuns(bytes.str());
}

// Waits (up to timeout) until the record holds at least count runs.
inline std::vector<EngineRun> WaitForRuns(const std::string& recordPath, std::size_t count = 1,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        auto runs = ReadRuns(recordPath);
        if (runs.size() >= count || std::chrono::steady_clock::now() > deadline)
            return runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace ost::testing
