#pragma once
// Kills a worker process with SIGKILL at random moments, many times over, and lets the test look
// at what it left on disk after each kill.

#include <functional>
#include <random>

namespace fakes {

struct KillCounts {
    int kills = 0;
    int torn = 0;  // files found neither absent nor a whole expected version, over all kills
};

// The seed of a crash test's random draws: KEST_CRASH_SEED when it is set, which replays a
// failing run's draws, else a fresh one. Printed either way.
unsigned crash_seed();

// Forks a child that runs `work` (which never returns) and kills it `delay_us` microseconds
// after the child called the `mark` it is handed, so that the fork's own time does not count;
// reaps it. False, and a test failure, when the child ended by itself or never marked.
bool kill_after_mark(int delay_us, const std::function<void(const std::function<void()>& mark)>& work);

// Each round forks a child that runs `work` (which never returns), kills it after a random delay
// of up to `max_delay_us` microseconds, reaps it and adds `inspect()` (the torn files found) to the
// counts. A child that ends by itself is a test failure.
KillCounts kill_rounds(int rounds, int max_delay_us, const std::function<void()>& work, const std::function<int()>& inspect);

}  // namespace fakes
