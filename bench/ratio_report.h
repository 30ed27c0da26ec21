#pragma once

// The console report of Google Benchmark, followed by a table of speed
// ratios measured in the same run: the machine is shared, so only ratios
// between runs made side by side mean anything.
//
// Benchmarks are named "Group/subject/case". Each subject of a group is
// compared with each of the group's peers on the same case: a ratio of 2 means twice
// the peer's speed (half its wall time), 0.5 half its speed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

class RatioReport : public benchmark::ConsoleReporter {
public:
    // Each group's subjects that the others are measured against.
    using Peers = std::map<std::string, std::vector<std::string>>;
    explicit RatioReport(Peers peers) : m_peers(std::move(peers)) { }

    // Also prints, for each of `subjects` of `group`, the time of each case
    // that begins with one of `others` against the case that begins with
    // `base` instead and ends the same ("shuffled/1000" against
    // "ascending/1000"): a ratio of 2 is twice the base case's time.
    void CompareCases(std::string group, std::vector<std::string> subjects, std::string base, std::vector<std::string> others)
    {
        m_caseComparisons.push_back({ std::move(group), std::move(subjects), std::move(base), std::move(others) });
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // One run of each case, or with repetitions their median.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
                continue;
            std::string name = run.benchmark_name();
            size_t first = name.find('/');
            size_t second = first == std::string::npos ? std::string::npos : name.find('/', first + 1);
            if (second == std::string::npos)
                continue;
            std::string rest = name.substr(second + 1);
            if (size_t suffix = rest.rfind("/real_time"); suffix != std::string::npos)
                rest.resize(suffix);
            Key key { name.substr(0, first), rest };
            double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            m_times[key].emplace_back(name.substr(first + 1, second - first - 1), seconds);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nSpeed against the peers, same run (>1: faster than the peer)\n");
        for (const auto& [key, subjects] : m_times) {
            auto peers = m_peers.find(key.group);
            if (peers == m_peers.end())
                continue;
            for (const std::string& peer : peers->second) {
                double peerSeconds = SecondsOf(subjects, peer);
                if (peerSeconds <= 0)
                    continue;
                std::vector<std::string> printed;
                for (const auto& [subject, ignored] : subjects) {
                    if (subject == peer || std::find(printed.begin(), printed.end(), subject) != printed.end())
                        continue;
                    printed.push_back(subject);
                    double seconds = SecondsOf(subjects, subject);
                    std::printf("  %-10s %-22s %-12s %9.3f ms  %7.2fx %s (%.3f ms)\n", key.group.c_str(), key.rest.c_str(),
                        subject.c_str(), seconds * 1e3, peerSeconds / seconds, peer.c_str(), peerSeconds * 1e3);
                }
            }
        }
        for (const CaseComparison& comparison : m_caseComparisons) {
            std::printf("\nTime against the %s case, same run (<1: faster than it)\n", comparison.base.c_str());
            for (const auto& [key, subjects] : m_times) {
                if (key.group != comparison.group)
                    continue;
                size_t slash = key.rest.find('/');
                std::string first = key.rest.substr(0, slash);
                std::string tail = slash == std::string::npos ? std::string() : key.rest.substr(slash);
                bool other = false;
                for (const std::string& name : comparison.others)
                    other = other || name == first;
                auto base = m_times.find(Key { key.group, comparison.base + tail });
                if (!other || base == m_times.end())
                    continue;
                for (const std::string& subject : comparison.subjects) {
                    double seconds = SecondsOf(subjects, subject);
                    double baseSeconds = SecondsOf(base->second, subject);
                    if (seconds <= 0 || baseSeconds <= 0)
                        continue;
                    std::printf("  %-10s %-22s %-12s %9.3f ms  %7.2fx %s (%.3f ms)\n", key.group.c_str(), key.rest.c_str(),
                        subject.c_str(), seconds * 1e3, seconds / baseSeconds, comparison.base.c_str(), baseSeconds * 1e3);
                }
            }
        }
        std::fflush(stdout);
    }

private:
    struct Key {
        std::string group;
        std::string rest;
        bool operator<(const Key& other) const { return std::tie(group, rest) < std::tie(other.group, other.rest); }
    };
    using Times = std::vector<std::pair<std::string, double>>;
    // The median of the subject's runs: with repetitions taken in turns
    // (--benchmark_enable_random_interleaving), a load that came and went
    // moves no case alone.
    static double SecondsOf(const Times& subjects, const std::string& wanted)
    {
        std::vector<double> times;
        for (const auto& [subject, seconds] : subjects)
            if (subject == wanted)
                times.push_back(seconds);
        if (times.empty())
            return 0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    struct CaseComparison {
        std::string group;
        std::vector<std::string> subjects;
        std::string base;
        std::vector<std::string> others;
    };

    Peers m_peers;
    std::vector<CaseComparison> m_caseComparisons;
    std::map<Key, Times> m_times;
};
