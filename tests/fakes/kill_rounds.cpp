#include "fakes/kill_rounds.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace fakes {

KillCounts kill_rounds(int rounds, int max_delay_us, const std::function<void()>& work, const std::function<int()>& inspect)
{
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> delay(0, max_delay_us);
    KillCounts counts;
    for (int round = 0; round < rounds; ++round) {
        const pid_t child = ::fork();
        if (child < 0) {
            ADD_FAILURE() << "fork failed";
            break;
        }
        if (child == 0) {
            work();
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ADD_FAILURE() << "the worker ended by itself, status " << status;
            break;
        }
        ++counts.kills;
        counts.torn += inspect();
    }
    return counts;
}

}  // namespace fakes
