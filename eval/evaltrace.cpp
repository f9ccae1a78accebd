// The accumulator trace, compiled in only with VEXIL_EVAL_TRACE.
#include "eval/evaltrace.h"

#ifdef VEXIL_EVAL_TRACE
#include "eval/eval.h"

// Keeps named snapshots of the two running scores in a fixed array, which resetting the count
// alone empties.
TEvalTraceStep EvalTrace[MaxEvalTraceSteps];
int EvalTraceCount = 0;

void StartEvalTrace() { EvalTraceCount = 0; }

void TraceEval(const char* name) {
    // Only the pointer is stored, so the text must outlive printing; steps beyond 32 are dropped.
    if (EvalTraceCount < MaxEvalTraceSteps) EvalTrace[EvalTraceCount++] = {name, EvalMg, EvalEg};
}

void PrintEvalTrace(FILE* out) {
    for (int i = 0; i < EvalTraceCount; i++)
        std::fprintf(out, "%-32s mg %6d  eg %6d\n", EvalTrace[i].Name, EvalTrace[i].Mg,
                     EvalTrace[i].Eg);
}
#endif
