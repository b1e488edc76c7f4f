#pragma once
// Mnemonic ids of the x86 encoder: group x 256 + member. The group picks the handler, the member
// the instruction within the group. A group means one family across operand counts: IMUL is
// group 13 with one, two or three operands, RET group 27 with none or one.

#include <cstdint>

constexpr int32_t X86MnemonicId(int32_t group, int32_t member) { return group * 256 + member; }
constexpr int32_t X86Group(int32_t id) { return id / 256; }
constexpr int32_t X86Member(int32_t id) { return id & 0xFF; }

// Condition codes, the member of the Jcc, SETcc and CMOVcc ids.
enum EX86Condition : int32_t {
    eCondO, eCondNO, eCondB, eCondAE, eCondE, eCondNE, eCondBE, eCondA,
    eCondS, eCondNS, eCondP, eCondNP, eCondL, eCondGE, eCondLE, eCondG,
};

enum EX86Mnemonic : int32_t {
    // Group 1: one-byte instructions, no operands.
    eX86Daa = X86MnemonicId(1, 0), eX86Das, eX86Aaa, eX86Aas, eX86Pusha, eX86Pushad, eX86Popa,
    eX86Popad, eX86Outsb, eX86Outsw, eX86Outsd, eX86Nop, eX86Cwde, eX86Cbw, eX86Cdq, eX86Cwd,
    eX86Wait, eX86Pushf, eX86Pushfd, eX86Popf, eX86Popfd, eX86Lahf, eX86Movsb, eX86Movsw,
    eX86Movsd, eX86Cmpsb, eX86Cmpsw, eX86Cmpsd, eX86Stosb, eX86Stosw, eX86Stosd, eX86Lodsb,
    eX86Lodsw, eX86Lodsd, eX86Scasb, eX86Scasw, eX86Scasd, eX86Leave16, eX86Leave, eX86Into,
    eX86Iret, eX86Iretd, eX86Xlat, eX86Lock, eX86Repne, eX86Rep, eX86Hlt, eX86Cmc, eX86Clc,
    eX86Stc, eX86Cli, eX86Sti, eX86Cld, eX86Std,
    // Group 2: two-byte instructions, no operands.
    eX86Aad = X86MnemonicId(2, 0), eX86Aam, eX86Clts, eX86Invd, eX86Wbinvd, eX86Emms,
    // Group 3: arithmetic and logic, two operands.
    eX86Add = X86MnemonicId(3, 0), eX86Or, eX86Adc, eX86Sbb, eX86And, eX86Sub, eX86Xor, eX86Cmp,
    eX86Arpl = X86MnemonicId(4, 0),
    eX86Reserved5 = X86MnemonicId(5, 0),
    eX86Lar = X86MnemonicId(6, 0), eX86Lsl, eX86Bsf, eX86Bsr, eX86Lea,
    eX86Bt = X86MnemonicId(7, 0), eX86Bts, eX86Btr, eX86Btc,
    eX86Cmpxchg = X86MnemonicId(8, 0), eX86Xadd,
    eX86Inc = X86MnemonicId(9, 0), eX86Dec,
    eX86Not = X86MnemonicId(10, 0), eX86Neg, eX86Mul, eX86Div, eX86Idiv,
    eX86Enter = X86MnemonicId(11, 0),
    eX86Bswap = X86MnemonicId(12, 0),
    eX86Imul = X86MnemonicId(13, 0),
    eX86In = X86MnemonicId(14, 0),
    eX86Out = X86MnemonicId(15, 0),
    eX86Int = X86MnemonicId(16, 0),
    eX86Jcc = X86MnemonicId(17, 0),  // + EX86Condition
    eX86Jcxz = X86MnemonicId(18, 0), eX86Jecxz,
    eX86Call = X86MnemonicId(19, 0),
    eX86Jmp = X86MnemonicId(20, 0),
    eX86Loopne = X86MnemonicId(21, 0), eX86Loope, eX86Loop,
    eX86Mov = X86MnemonicId(22, 0),
    eX86Movzx = X86MnemonicId(23, 0), eX86Movsx,
    eX86Pop = X86MnemonicId(24, 0),
    eX86Push = X86MnemonicId(25, 0),
    eX86Rol = X86MnemonicId(26, 0), eX86Ror, eX86Rcl, eX86Rcr, eX86Shl, eX86Shr, eX86Sar,
    eX86Ret = X86MnemonicId(27, 0), eX86Retf,
    eX86Setcc = X86MnemonicId(28, 0),  // + EX86Condition
    eX86Shld = X86MnemonicId(29, 0), eX86Shrd,
    eX86Test = X86MnemonicId(30, 0),
    eX86Xchg = X86MnemonicId(31, 0),
    eX86Umov = X86MnemonicId(32, 0),
    eX86Cmovcc = X86MnemonicId(33, 0),  // + EX86Condition
    // Group 34: MMX unpack, pack and compare with opcodes 0F 60 onwards.
    eX86Punpcklbw = X86MnemonicId(34, 0), eX86Punpcklwd, eX86Punpckldq, eX86Packsswb34,
    eX86Pcmpgtb34, eX86Pcmpgtw34, eX86Pcmpgtd34, eX86Packuswb34, eX86Punpckhbw34, eX86Punpckhwd34,
    eX86Punpckhdq34, eX86Packssdw34,
    // Group 35: MMX arithmetic from an opcode table.
    eX86Packsswb = X86MnemonicId(35, 0), eX86Pcmpgtb, eX86Pcmpgtw, eX86Pcmpgtd, eX86Packuswb,
    eX86Punpckhbw, eX86Punpckhwd, eX86Punpckhdq, eX86Packssdw, eX86Pcmpeqb, eX86Pcmpeqw,
    eX86Pcmpeqd, eX86Pmullw, eX86Psubusb, eX86Psubusw, eX86Pand, eX86Paddusb, eX86Paddusw,
    eX86Pandn, eX86Pmulhw, eX86Psubsb, eX86Psubsw, eX86Por, eX86Paddsb, eX86Paddsw, eX86Pxor,
    eX86Pmaddwd, eX86Psubb, eX86Psubw, eX86Psubd, eX86Paddb, eX86Paddw, eX86Paddd,
    eX86Movq = X86MnemonicId(36, 0),
    eX86Movd = X86MnemonicId(37, 0),
    eX86Psrlw = X86MnemonicId(38, 0), eX86Psrld, eX86Psrlq, eX86Psraw, eX86Psrad, eX86Psllw,
    eX86Pslld, eX86Psllq,
};

// Ids of the condition families.
constexpr int32_t X86Jcc(EX86Condition cc) { return int32_t{eX86Jcc} + cc; }
constexpr int32_t X86Setcc(EX86Condition cc) { return int32_t{eX86Setcc} + cc; }
constexpr int32_t X86Cmovcc(EX86Condition cc) { return int32_t{eX86Cmovcc} + cc; }

static_assert(eX86Std == X86MnemonicId(1, 53));
static_assert(eX86Paddd == X86MnemonicId(35, 32));
static_assert(eX86Packssdw34 == X86MnemonicId(34, 11));
