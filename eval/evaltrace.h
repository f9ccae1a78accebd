// Trace of the evaluation's accumulators after each step, for checking a hand computation.
// Compiled in only with VEXIL_EVAL_TRACE (cmake -DVEXIL_EVAL_TRACE=ON); the engine never
// prints it.
#pragma once

#include <cstdint>
#include <cstdio>

struct TEvalTraceStep {
    const char* Name;
    int32_t Mg, Eg;
};

#ifdef VEXIL_EVAL_TRACE
constexpr bool EvalTraceEnabled = true;
constexpr int MaxEvalTraceSteps = 32;
extern TEvalTraceStep EvalTrace[MaxEvalTraceSteps];
extern int EvalTraceCount;
// Starts a new trace (the driver calls it first) and records EvalMg and EvalEg under a name.
void StartEvalTrace();
void TraceEval(const char* name);
void PrintEvalTrace(FILE* out);
#else
constexpr bool EvalTraceEnabled = false;
inline void StartEvalTrace() {}
inline void TraceEval(const char*) {}
inline void PrintEvalTrace(FILE*) {}
#endif
