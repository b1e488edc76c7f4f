// Small functions put together by the x86 encoder run in the emulated guest processor and must
// give the expected results: the encodings are not only decodable but do what they should in
// 32-bit code (branches keep EIP whole, pushes and frames keep the stack balanced).

#include "script/x86/x86_emitter.h"

#include "platform/x86/guest_machine.h"
#include "tests/script/x86/x86_test_operands.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

using namespace x86test;

namespace {

// Emits instructions and fails the test for any the encoder refuses.
class CAssembler {
public:
    // A refusal is a non-fatal failure that adds no bytes, so the chain carries on and any branch
    // distance counted by hand for that function stops matching.
    template <class... Ops>
    CAssembler& operator()(int32_t id, const Ops&... ops)
    {
        EXPECT_GT(m_emitter.Emit(id, ops...), 0) << "id " << id << " at " << Here();
        return *this;
    }
    int32_t Here() const { return m_emitter.Code().m_count; }
    Bytes Code() const { return CodeBytes(m_emitter); }

private:
    CX86Emitter m_emitter;
};

struct SRun {
    const char* name;
    // Builds a stdcall function; `data` is the guest address of a 64-byte read/write block.
    std::function<void(CAssembler&, uint32_t data)> build;
    std::vector<uint32_t> args; // the data block's address is word 0 when `dataArg` is set
    bool dataArg;
    // Value the function leaves in EAX.
    uint32_t expected;
};

const SEmitterOperand eax = R(eRegEAX), ecx = R(eRegECX), edx = R(eRegEDX), ebx = R(eRegEBX);
const SEmitterOperand esi = R(eRegESI), edi = R(eRegEDI), cl = R(eRegCL), al = R(eRegAL);

// Argument word i of a function that has pushed nothing yet.
SEmitterOperand Arg(int32_t i) { return M(4, eRegESP, 4 + 4 * i); }

void SumLoop(CAssembler& a, uint32_t)
{
    a(eX86Mov, ecx, Arg(0))(eX86Xor, eax, eax);
    const int32_t top = a.Here();
    // LOOP counts its distance from the end of its own two bytes. Chained calls run left to right,
    // so Here() is read after the ADD is in place: top is 6, LOOP starts at 8, and 6 - 10 gives
    // -4. An argument of 0 would wrap ECX and loop 2^32 times.
    a(eX86Add, eax, ecx)(eX86Loop, I(top - (a.Here() + 2)))(eX86Ret, I(4));
}

void Arithmetic(CAssembler& a, uint32_t)
{
    // CDQ has to come before IDIV, which divides EDX:EAX: EDX still holds 20 from the shift, and
    // that as the high half would overflow the quotient. IDIV rounds toward zero, so -20980 / 7 is
    // -2997.
    a(eX86Mov, eax, Arg(0))(eX86Imul, ecx, eax, I(1000))                              // 7000
        (eX86Imul, ecx, I(3))                                                         // 21000
        (eX86Mov, edx, Arg(1))(eX86Shl, edx, I(2))                                    // 20
        (eX86Sub, ecx, edx)                                                           // 20980
        (eX86Neg, ecx)(eX86Mov, eax, ecx)(eX86Cdq)(eX86Mov, ecx, I(7))(eX86Idiv, ecx) // -2997
        (eX86Ret, I(8));
}

void MaxAndFlag(CAssembler& a, uint32_t)
{
    // One CMP serves both CMOVL and SETL, as neither changes the flags. SETL writes DL alone,
    // hence the MOVZX before the shift. For 3 and 9 the result is 9 with bit 8 set, for 9 and 3 it
    // is just 9.
    a(eX86Mov, eax, Arg(0))(eX86Mov, ecx, Arg(1))(eX86Cmp, eax, ecx)(X86Cmovcc(eCondL), eax, ecx)(
        X86Setcc(eCondL), R(eRegDL))(eX86Movzx, edx, R(eRegDL))(eX86Shl, edx, I(8))(eX86Or, eax, edx)(eX86Ret, I(8));
}

void AddressForms(CAssembler& a, uint32_t data)
{
    const auto d = static_cast<int32_t>(data);
    // The last ADD reads a dword at offset 40 where only a word was stored, so the sum is right
    // only if the two bytes after it are still zero.
    a(eX86Mov, ebx, Arg(0))(eX86Mov, ecx, I(3))(eX86Mov, M(4, eRegEBX, 8, eRegECX, 4), I(0x1234)) // data[20]
        (eX86Mov, eax, M(4, eRegEBX, 20))(eX86Add, eax, M(4, 0, d + 8, eRegECX, 4)) // data[20] again, no base
        (eX86Mov, Abs(4, d), eax)                                                   // data[0] = 0x2468
        (eX86Mov, edx, Abs(4, d))(eX86Add, edx, MD32(4, eRegEBX))                   // 0x48D0
        (eX86Mov, M(2, eRegEBX, 40), R(eRegDX))(eX86Movsx, eax, M(1, eRegEBX, 40))  // 0xFFFFFFD0
        (eX86Movzx, ecx, M(2, eRegEBX, 40))(eX86Add, eax, ecx)                      // 0x48A0
        (eX86Mov, ecx, I(5))(eX86Add, eax, M(4, eRegEBX, 0, eRegECX, 8))            // + data[40] = 0x9170
        (eX86Ret, I(4));
}

void Frame(CAssembler& a, uint32_t)
{
    const SEmitterOperand local = M(4, eRegEBP, -4);
    // After ENTER the saved EBP is at [EBP] and the return address at [EBP+4], so the arguments
    // start at [EBP+8]. LEAVE drops the 8 bytes of locals, otherwise RET would take its address
    // from them.
    a(eX86Enter, I(8), I(0))(eX86Mov, eax, M(4, eRegEBP, 8))(eX86Mov, local, eax)(eX86Mov, ecx, M(4, eRegEBP, 12))(
        eX86Add, local, ecx)(eX86Mov, eax, local)(eX86Leave)(eX86Ret, I(8));
}

void PushImmediates(CAssembler& a, uint32_t)
{
    // Each push must move ESP by 4 whatever the width of its immediate, and -2 must be
    // sign-extended, or the three pops would not line up. They come back in reverse: 70000, -2,
    // 1000.
    a(eX86Push, I(1000))(eX86Push, I(-2))(eX86Push, I(70000))(eX86Pop, edx)(eX86Pop, ecx)(eX86Pop, eax)(
        eX86Add, eax, ecx)(eX86Add, eax, edx) // 70998
        (eX86Ret);
}

// mov eax,[esp+4]; call f; jmp end; 200 x nop; f: add eax,100 (accumulator form, 5 bytes); ret;
// end: ret 4
void CallAndLongJump(CAssembler& a, uint32_t)
{
    a(eX86Mov, eax, Arg(0));
    // Distances run from the end of the branch: MOV takes 4 bytes and CALL 5, so the call ends at
    // 9. The jump below ends at 14, and its 206 is too far for an 8-bit field.
    a(eX86Call, I(214 - 9));
    a(eX86Jmp, I(220 - 14));
    for (int i = 0; i < 200; ++i)
        a(eX86Nop);
    // These two checks guard the hand-counted targets; an encoding of another length would send
    // the call or the jump into the middle of something else.
    EXPECT_EQ(a.Here(), 214);
    a(eX86Add, eax, I(100))(eX86Ret);
    EXPECT_EQ(a.Here(), 220);
    a(eX86Ret, I(4));
}

// eax = (ecx != 0) + 2 * (cx != 0)
void CountRegisterJumps(CAssembler& a, uint32_t)
{
    // The distances 1 and 2 are the lengths of the instructions skipped, INC EAX and ADD AL, 2.
    // With 0x10000 ECX is not zero but CX is, so only the INC runs and the result is 1.
    a(eX86Mov, ecx, Arg(0))(eX86Xor, eax, eax)(eX86Jecxz, I(1))(eX86Inc, eax)(eX86Jcxz, I(2))(eX86Add, al,
                                                                                              I(2))(eX86Ret, I(4));
}

void ExchangeOps(CAssembler& a, uint32_t)
{
    const SEmitterOperand cell = M(4, eRegEBX);
    // CMPXCHG compares the cell with EAX, so EAX must be 15 for the 99 to be stored. BSWAP turns
    // 109, which is 0x6D, into 0x6D000000, and XCHG parks it in EDX until the last MOV.
    a(eX86Mov, ebx, Arg(0))(eX86Mov, cell, I(10))(eX86Mov, ecx, I(5))(eX86Xadd, cell, ecx) // cell 15, ecx 10
        (eX86Mov, eax, I(15))(eX86Mov, edx, I(99))(eX86Cmpxchg, cell, edx)                 // equal: cell 99
        (eX86Mov, eax, cell)(eX86Add, eax, ecx)                                            // 109
        (eX86Bswap, eax)(eX86Xchg, eax, edx)(eX86Mov, eax, edx)(eX86Ret, I(4));
}

void StringOps(CAssembler& a, uint32_t)
{
    // The PUSH moves the argument from [ESP+4] to [ESP+8]. CLD makes STOSD count upward: four
    // dwords move EDI on by 16, and the word at offset 12 is the last one stored.
    a(eX86Push, edi)(eX86Mov, edi, M(4, eRegESP, 8))(eX86Cld)(eX86Mov, eax, I(0x01010101))(eX86Mov, ecx, I(4))(
        eX86Rep)(eX86Stosd)(eX86Mov, eax, edi)(eX86Sub, eax, M(4, eRegESP, 8)) // 16
        (eX86Mov, esi, M(4, eRegESP, 8))(eX86Add, eax, M(4, eRegESI, 12))(eX86Pop, edi)(eX86Ret, I(4));
}

void Mmx(CAssembler& a, uint32_t)
{
    const SEmitterOperand mm0 = R(eRegMM0), mm1 = R(eRegMM1);
    // PXOR clears MM0 so that the value can only come back through MM1 and POR. EMMS frees the
    // register state that MMX shares with the x87 unit.
    a(eX86Mov, ebx, Arg(0))(eX86Mov, M(4, eRegEBX), I(0x00010002))(eX86Movd, mm0, M(4, eRegEBX))(
        eX86Mov, eax, I(0x00050006))(eX86Movd, mm1, eax)(eX86Paddw, mm0, mm1) // 0x00060008
        (eX86Psllq, mm0, I(4))                                                // 0x00600080
        (eX86Movq, mm1, mm0)(eX86Pxor, mm0, mm0)(eX86Por, mm0, mm1)(eX86Movd, eax, mm0)(eX86Emms)(eX86Ret, I(4));
}

void BitsAndDoubleShifts(CAssembler& a, uint32_t)
{
    // SETB must save the carry of BT before BTS overwrites it. SHLD leaves EDX as it was, so SHRD
    // shifts in its low digit 8: 0x80000011 becomes 0x1112, then 0x1113, then 0x80000111.
    a(eX86Mov, eax, Arg(0))(eX86Bt, eax, I(31))(X86Setcc(eCondB), cl)(eX86Bts, eax, I(4))(eX86Mov, edx, I(0x12345678))(
        eX86Shld, eax, edx, I(8))(eX86Movzx, ecx, cl)(eX86Add, eax, ecx)(eX86Mov, ecx, I(4))(eX86Shrd, eax, edx,
                                                                                             cl)(eX86Ret, I(4));
}

void MultiplyAndRotate(CAssembler& a, uint32_t)
{
    // MUL leaves ECX alone, so CL is still 3 for the ROR, and puts the high half of the product in
    // EDX, which the XOR mixes in.
    a(eX86Mov, eax, Arg(0))(eX86Mov, ecx, I(3))(eX86Mul, ecx)(eX86Rol, eax, I(1))(eX86Ror, eax, cl)(eX86Xor, eax, edx)(
        eX86Not, eax)(eX86Dec, eax)(eX86Ret, I(4));
}

} // namespace

TEST(X86EmitterRun, EncodedFunctionsGiveTheirResults)
{
    CGuestMachine machine(SGuestMachineConfig{.builtinCount = 1, .stackSize = 64 * 1024, .workBudget = 100000});
    ASSERT_TRUE(machine.IsValid());
    std::vector<SGuestError> errors;
    machine.SetErrorCallback([&](const SGuestError& e) { errors.push_back(e); });

    const uint32_t x = 0x9E3779B9u;
    const uint32_t product = x * 3;
    // Widened before multiplying, since the 32-bit product above has already lost this half.
    const uint32_t high = static_cast<uint32_t>((uint64_t{x} * 3) >> 32);
    const uint32_t rotated = std::rotr(std::rotl(product, 1), 3);
    const uint32_t shifted = ((0x80000011u << 8) | 0x12u) + 1;

    const std::vector<SRun> runs = {
        {"loop sums 1..10", SumLoop, {10}, false, 55},
        {"multiply, shift, divide", Arithmetic, {7, 5}, false, static_cast<uint32_t>(-2997)},
        {"cmov and setcc", MaxAndFlag, {3, 9}, false, 9 | 256},
        {"cmov and setcc, not less", MaxAndFlag, {9, 3}, false, 9},
        {"address forms", AddressForms, {}, true, 0x9170},
        {"enter and leave", Frame, {40, 2}, false, 42},
        {"push immediates", PushImmediates, {}, false, 70998},
        {"call and long jump", CallAndLongJump, {5}, false, 105},
        {"jecxz and jcxz, ecx 0", CountRegisterJumps, {0}, false, 0},
        {"jecxz and jcxz, cx 0", CountRegisterJumps, {0x10000}, false, 1},
        {"jecxz and jcxz, neither 0", CountRegisterJumps, {0x10001}, false, 3},
        {"xadd, cmpxchg, bswap, xchg", ExchangeOps, {}, true, 0x6D000000},
        {"rep stosd", StringOps, {}, true, 16 + 0x01010101},
        {"mmx", Mmx, {}, true, 0x00600080},
        {"bit tests and double shifts",
         BitsAndDoubleShifts,
         {0x80000001u},
         false,
         (shifted >> 4) | (0x12345678u << 28)},
        {"mul and rotates", MultiplyAndRotate, {x}, false, ~(rotated ^ high) - 1},
    };
    for (const SRun& run : runs) {
        SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 64);
        ASSERT_TRUE(data);
        CAssembler a;
        // The data block comes first because its address may be built into the code. The code's
        // own address is not needed, as its branches are relative.
        run.build(a, data.address);
        const Bytes code = a.Code();
        SGuestBlock block = machine.Allocate(EGuestBlockKind::eCode, static_cast<uint32_t>(code.size()));
        ASSERT_TRUE(block);
        std::memcpy(block.host, code.data(), code.size());
        // The bytes are copied in before this call, since the rights it sets do not include
        // writing.
        ASSERT_TRUE(machine.Protect(block.address, eGuestRead | eGuestExecute));

        std::vector<uint32_t> args = run.args;
        // The address goes in front, where the functions read it as Arg(0).
        if (run.dataArg)
            args.insert(args.begin(), data.address);
        uint32_t result = 0;
        // The callback adds to one shared list, so faults of an earlier run would be blamed on
        // this one.
        errors.clear();
        EXPECT_TRUE(machine.Call(block.address, args, result)) << run.name;
        // The message is built only on failure, when front() exists. The offset is taken from the
        // block's start, so it can be matched with the bytes printed below.
        EXPECT_TRUE(errors.empty()) << run.name << ": fault " << DescribeGuestFault(errors.front().fault) << " at "
                                    << std::hex << errors.front().eip - block.address;
        EXPECT_EQ(result, run.expected) << run.name << ": " << Hex(code);
        machine.Free(block.address);
        machine.Free(data.address);
    }
}
