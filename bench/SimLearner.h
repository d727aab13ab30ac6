#pragma once

// The simulated learner of the benchmarks: the Additive Factors Model (Cen, Koedinger & Junker,
// 2006), in which the log-odds of a right answer on a topic is the learner's starting ease of the
// topic plus a learning rate times the practice had on it; the practice counted fades with time
// by an exponential forgetting curve (Ebbinghaus, 1885), so a topic left alone slips back.

#include <cmath>
#include <random>
#include <vector>

inline double Logistic(double x)
{
    return 1 / (1 + std::exp(-x));
}

class TSimLearner
{
public:
    struct TParams
    {
        int topics = 10;
        double learningRate = 0.05;      // log-odds gained per question practised on a topic
        double forgetHalfLifeDays = 30;  // practice counts half after this many days
    };

    TSimLearner(std::mt19937_64 &random, TParams params) : fParams(params), fEase(size_t(params.topics)), fPractised(size_t(params.topics))
    {
        // Some topics known from school, some never met.
        std::uniform_real_distribution<double> ease(-2.5, 2.0);
        for (double &e : fEase)
            e = ease(random);
    }

    // The log-odds of a right answer on the topic (from 1) on the given day.
    double LogOdds(int topic, double day) const
    {
        double practice = 0;
        for (const double at : fPractised[size_t(topic - 1)])
            practice += std::pow(0.5, (day - at) / fParams.forgetHalfLifeDays);
        return fEase[size_t(topic - 1)] + fParams.learningRate * practice;
    }
    double Chance(int topic, double day) const { return Logistic(LogOdds(topic, day)); }
    bool Mastered(double day, double mastery) const
    {
        for (int topic = 1; topic <= fParams.topics; ++topic)
            if (Chance(topic, day) < mastery)
                return false;
        return true;
    }
    void Practise(int topic, double day) { fPractised[size_t(topic - 1)].push_back(day); }

private:
    TParams fParams;
    std::vector<double> fEase;
    std::vector<std::vector<double>> fPractised;
};
