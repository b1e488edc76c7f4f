/* A bytecode interpreter built on a switch: a small stack machine running a generated program. */
#include "conformance.h"

enum { PUSH, LOAD, STORE, ADD, SUB, MUL, DIV, MOD, LT, JZ, JMP, DUP, DROP, XOR, SHL, SHR, HALT };

static unsigned memory[16];

/* Runs until HALT, an unknown opcode or the step limit. sp counts the used slots, so the top is
   stack[sp - 1], and operands follow their opcode in code. Values are unsigned so that arithmetic
   wraps; DIV, MOD and LT cast to int for signed results. */
static unsigned execute(const int* code, int steps) {
    unsigned stack[64];
    int sp = 0, pc = 0;
    while (steps-- > 0) {
        const int op = code[pc++];
        switch (op) {
        case PUSH: stack[sp++] = (unsigned)code[pc++]; break;
        case LOAD: stack[sp++] = memory[code[pc++] & 15]; break;
        case STORE: memory[code[pc++] & 15] = stack[--sp]; break;
        case ADD: --sp; stack[sp - 1] += stack[sp]; break;
        case SUB: --sp; stack[sp - 1] -= stack[sp]; break;
        case MUL: --sp; stack[sp - 1] *= stack[sp]; break;
        /* A divisor of zero or less gives 0, which rules out both division by zero and the
           overflow of INT_MIN / -1. */
        case DIV: --sp; stack[sp - 1] = (int)stack[sp] > 0 ? (unsigned)((int)stack[sp - 1] / (int)stack[sp]) : 0; break;
        case MOD: --sp; stack[sp - 1] = (int)stack[sp] > 0 ? (unsigned)((int)stack[sp - 1] % (int)stack[sp]) : 0; break;
        case LT: --sp; stack[sp - 1] = (int)stack[sp - 1] < (int)stack[sp]; break;
        case JZ: { const int to = code[pc++]; if (!stack[--sp]) pc = to; break; }
        case JMP: pc = code[pc]; break;
        case DUP: stack[sp] = stack[sp - 1]; ++sp; break;
        case DROP: --sp; break;
        case XOR: --sp; stack[sp - 1] ^= stack[sp]; break;
        case SHL: --sp; stack[sp - 1] <<= stack[sp] & 31; break;
        case SHR: --sp; stack[sp - 1] >>= stack[sp] & 31; break;
        case HALT: return sp > 0 ? stack[sp - 1] : memory[0];
        default: return 0xFFFFFFFFu;
        }
        /* The generated program relies on this: its first STORE empties the stack, and sp goes
           back to 1, so slot 0 stays as a base under everything pushed later. */
        if (sp < 1 || sp > 60) sp = 1;
    }
    return memory[0] ^ memory[1] ^ memory[2];
}

static void run(unsigned seed, unsigned* out) {
    /* Generated at run time: loop i from n down to 0: acc = (acc ^ (i << k)) * 3 + i % 7. */
    int code[64], at = 0;
    const int k = (int)(seed % 13);
#define EMIT(x) (code[at++] = (x))
    EMIT(PUSH); EMIT(0); EMIT(STORE); EMIT(1);          /* acc = 0 */
    const int loop = at;
    /* exitAt remembers where the operand of JZ lies, since the exit address is not known yet. JZ
       is tested before the body, so the last pass has i = 1. */
    EMIT(LOAD); EMIT(0); EMIT(JZ); const int exitAt = at; EMIT(0);
    EMIT(LOAD); EMIT(1); EMIT(LOAD); EMIT(0); EMIT(PUSH); EMIT(k); EMIT(SHL); EMIT(XOR);
    EMIT(PUSH); EMIT(3); EMIT(MUL);
    EMIT(LOAD); EMIT(0); EMIT(PUSH); EMIT(7); EMIT(MOD); EMIT(ADD); EMIT(STORE); EMIT(1);
    EMIT(LOAD); EMIT(0); EMIT(PUSH); EMIT(1); EMIT(SUB); EMIT(STORE); EMIT(0);
    EMIT(JMP); EMIT(loop);
    /* Fills in the forward jump: the operand at index 7 becomes 36, the address of the final LOAD. */
    code[exitAt] = at;
    EMIT(LOAD); EMIT(1); EMIT(HALT);
#undef EMIT
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 16; ++i) memory[i] = 0;
        memory[0] = 5000u + (unsigned)round * 777u + (seed & 255);
        /* A pass takes 19 instructions and the largest counter is 5000 + 5439 + 255 = 10694, about
           203000 steps. That is far below 1 << 22, so the program ends at HALT. */
        out[round] = execute(code, 1 << 22);
        out[8 + round] = memory[1];
    }
}

CONFORMANCE_PROGRAM
