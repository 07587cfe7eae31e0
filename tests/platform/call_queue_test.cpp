#include "platform/call_queue.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What one call does while it is answered: the calls that arrive meanwhile (as from a nested main
// loop), then whether its answer throws, and whether its failure answer throws too.
struct Script {
    std::vector<std::string> arrivals;
    bool throws = false;
    bool failure_throws = false;
};

using Scripts = std::map<std::string, Script>;

std::vector<std::string> answer(const Scripts& scripts, const std::vector<std::string>& arrivals)
{
    platform::CallQueue queue;
    std::vector<std::string> log;
    std::function<void(const std::string&)> arrive = [&](const std::string& name) {
        const Script& script = scripts.at(name);
        queue.add(
            [&, name] {
                log.push_back(name + " starts");
                for (const auto& next : script.arrivals)
                    arrive(next);
                if (script.throws)
                    throw std::runtime_error(name);
                log.push_back(name + " answered");
            },
            [&, name] {
                log.push_back(name + " failed");
                if (script.failure_throws)
                    throw std::runtime_error(name);
            });
    };
    for (const auto& name : arrivals)
        arrive(name);
    return log;
}

TEST(CallQueue, OneCallAtATimeInArrivalOrder)
{
    using Log = std::vector<std::string>;
    const struct {
        const char* name;
        Scripts scripts;
        std::vector<std::string> arrivals;
        Log log;
    } cases[] = {
        {"one after another", {{"a", {}}, {"b", {}}}, {"a", "b"}, {"a starts", "a answered", "b starts", "b answered"}},
        {"a call during another starts after it",
         {{"a", {{"b"}}}, {"b", {}}},
         {"a"},
         {"a starts", "a answered", "b starts", "b answered"}},
        {"calls during nested ones keep their order",
         {{"a", {{"b", "c"}}}, {"b", {{"d"}}}, {"c", {}}, {"d", {}}},
         {"a"},
         {"a starts", "a answered", "b starts", "b answered", "c starts", "c answered", "d starts", "d answered"}},
        {"a throwing call answers with its failure, the one waiting behind it runs",
         {{"a", {{"b"}, true}}, {"b", {}}},
         {"a"},
         {"a starts", "a failed", "b starts", "b answered"}},
        {"after a throwing call the next one starts at once",
         {{"a", {{}, true}}, {"b", {}}},
         {"a", "b"},
         {"a starts", "a failed", "b starts", "b answered"}},
        {"a failure answer that throws stops nothing",
         {{"a", {{"b"}, true, true}}, {"b", {}}, {"c", {}}},
         {"a", "c"},
         {"a starts", "a failed", "b starts", "b answered", "c starts", "c answered"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer(c.scripts, c.arrivals), c.log);
    }
}

}  // namespace
