// Every instruction form the encoder writes, decoded by the system disassembler in 32-bit mode:
// each must come back as one instruction of the emitted length with the expected operands.
// UMOV is checked by its bytes alone: current processors and disassemblers give its opcodes
// (0F 10 to 0F 13) to other instructions.

#include "script/x86/x86_emitter.h"

#include "tests/script/x86/x86_test_operands.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace x86test;

namespace {

// One expected encoding: the mnemonic id and operands go to EmitOperands, and the text is compared
// with the decoded line. The text also labels failures.
struct SDisasmCase {
    int32_t id;
    std::vector<SEmitterOperand> ops;
    std::string text; // the disassembler's Intel syntax, spaces collapsed
};

// Condition suffixes by condition code.
const char* const cc[] = {"o", "no", "b", "ae", "e", "ne", "be", "a", "s", "ns", "p", "np", "l", "ge", "le", "g"};

// One decoded line. The offset counts from the start of its file, and the length is in bytes,
// worked out from the printed hex column.
struct SDecoded {
    int32_t offset = 0;
    int32_t length = 0;
    std::string text;
};

// The disassembler pads its columns, so "mov    ecx,eax" has to become "mov ecx,eax" before
// comparing. A blank is kept only after a character that is not one, which drops leading blanks
// and shortens runs. The same function tidies the hex column before its bytes are counted.
std::string CollapseSpaces(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    // A padded mnemonic without operands would otherwise come back as "ret " and differ from
    // "ret".
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Writes each code to its own file and decodes all of them with one disassembler run; returns
// the instructions decoded from each file.
std::vector<std::vector<SDecoded>> Disassemble(const std::vector<Bytes>& codes)
{
    // The path below is held by reference, so this object has to stay in scope until the output
    // has been read.
    const testsupport::TempDir folder;
    const std::filesystem::path& dir = folder.Path();
    // The code is raw bytes without headers, hence -b binary with -D and an explicit machine. An
    // x86 instruction has at most 15 bytes, so a width of 16 keeps each on one line; a wrapped
    // line would be taken for a second instruction. Changing into the folder first lets the file
    // names stay short, and the header lines then start with "c<i>.bin".
    std::string command = "cd '" + dir.string() + "' && objdump -D -b binary -m i386 -M intel --insn-width=16";
    for (size_t i = 0; i < codes.size(); ++i) {
        const std::string name = "c" + std::to_string(i) + ".bin";
        // The stream is a temporary, so it is closed and its bytes are written out at the end of
        // this statement, before the disassembler starts.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(codes[i].data()), static_cast<std::streamsize>(codes[i].size()));
        command += " " + name;
    }
    // Error messages go into the same file as the listing, so the check on the status below can
    // show them.
    command += " > out.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "out.txt");
    std::stringstream text;
    text << in.rdbuf();
    // ASSERT_EQ cannot be used in a function that returns a value. After a failed run the parsing
    // goes on, and files without output give empty lists, which the callers' own checks report.
    EXPECT_EQ(status, 0) << text.str();

    // File lines read "c<i>.bin:     file format binary"; instruction lines
    // "   <offset>:\t<hex bytes>\t<text>".
    std::vector<std::vector<SDecoded>> result(codes.size());
    // Points into the result, which already has its full size, so the pointer stays valid. It is
    // null until the first file header has been seen.
    std::vector<SDecoded>* current = nullptr;
    std::string line;
    while (std::getline(text, line)) {
        if (line.size() > 1 && line[0] == 'c' && line.find(".bin:") != std::string::npos &&
            line.find("file format") != std::string::npos) {
            // Parsing stops at the first character that is not a digit: "c12.bin: ..." gives 12.
            // The number picks the slot, so results follow the input order whatever order the
            // listing has.
            current = &result.at(std::stoul(line.substr(1)));
            continue;
        }
        // A colon followed directly by a tab marks an instruction line. Section titles and the
        // "<.data>:" label have no tab there and are skipped.
        const size_t colon = line.find(":\t");
        if (current == nullptr || colon == std::string::npos)
            continue;
        // The second tab separates the hex bytes from the text. A line without it has bytes alone
        // and gets an empty text.
        const size_t tab = line.find('\t', colon + 2);
        const std::string offset = line.substr(0, colon);
        // The part before the colon has to be hex digits and blanks, or std::stoul could throw on
        // an unrelated line.
        if (offset.find_first_not_of(" 0123456789abcdef") != std::string::npos)
            continue;
        const std::string hexBytes =
            tab == std::string::npos ? line.substr(colon + 2) : line.substr(colon + 2, tab - colon - 2);
        SDecoded d;
        d.offset = static_cast<int32_t>(std::stoul(offset, nullptr, 16));
        // Each byte takes two digits and a blank, except that the last has no blank. "8b 4b 08" is
        // 8 characters, and (8 + 1) / 3 gives 3 bytes.
        d.length = static_cast<int32_t>(CollapseSpaces(hexBytes).size() + 1) / 3;
        d.text = tab == std::string::npos ? std::string() : CollapseSpaces(line.substr(tab + 1));
        current->push_back(d);
    }
    return result;
}

// Encodes every case with a fresh emitter, then decodes all of them in one run. Cases, codes and
// decoded lists share one index, and this is why a code is stored even when the emitter refused
// the operands: leaving it out would shift the later ones.
void ExpectDisassembly(const std::vector<SDisasmCase>& cases)
{
    std::vector<Bytes> codes;
    for (const SDisasmCase& c : cases) {
        CX86Emitter e;
        // A positive return is the number of bytes written. Every case in these tables is meant to
        // be accepted.
        EXPECT_GT(EmitOperands(e, c.id, c.ops), 0) << c.text;
        codes.push_back(CodeBytes(e));
    }
    const auto decoded = Disassemble(codes);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& d = decoded[i];
        // More than one entry means that the bytes split into several instructions, and none that
        // nothing was decoded. The check is fatal because the lines after it read the first entry;
        // it leaves this helper, so later cases of the same table are not compared.
        ASSERT_EQ(d.size(), 1u) << cases[i].text << ": " << Hex(codes[i]);
        EXPECT_EQ(d[0].length, static_cast<int32_t>(codes[i].size())) << cases[i].text;
        EXPECT_EQ(d[0].text, cases[i].text) << Hex(codes[i]);
    }
}

} // namespace

TEST(X86EmitterDisassembly, NoOperandInstructions)
{
    // The position of a string is its member number in group 1: "daa" is 0, "nop" is 11 and "std"
    // is 53. Inserting or moving a line therefore changes which instruction the later ones are
    // compared with. Names with a final w, such as "pushaw", are the 16-bit forms; the plain names
    // are the 32-bit ones.
    const char* simple[] = {
        "daa",
        "das",
        "aaa",
        "aas",
        "pushaw",
        "pusha",
        "popaw",
        "popa",
        "outs dx,BYTE PTR ds:[esi]",
        "outs dx,WORD PTR ds:[esi]",
        "outs dx,DWORD PTR ds:[esi]",
        "nop",
        "cwde",
        "cbw",
        "cdq",
        "cwd",
        "fwait",
        "pushfw",
        "pushf",
        "popfw",
        "popf",
        "lahf",
        "movs BYTE PTR es:[edi],BYTE PTR ds:[esi]",
        "movs WORD PTR es:[edi],WORD PTR ds:[esi]",
        "movs DWORD PTR es:[edi],DWORD PTR ds:[esi]",
        "cmps BYTE PTR ds:[esi],BYTE PTR es:[edi]",
        "cmps WORD PTR ds:[esi],WORD PTR es:[edi]",
        "cmps DWORD PTR ds:[esi],DWORD PTR es:[edi]",
        "stos BYTE PTR es:[edi],al",
        "stos WORD PTR es:[edi],ax",
        "stos DWORD PTR es:[edi],eax",
        "lods al,BYTE PTR ds:[esi]",
        "lods ax,WORD PTR ds:[esi]",
        "lods eax,DWORD PTR ds:[esi]",
        "scas al,BYTE PTR es:[edi]",
        "scas ax,WORD PTR es:[edi]",
        "scas eax,DWORD PTR es:[edi]",
        "leavew",
        "leave",
        "into",
        "iretw",
        "iret",
        "xlat BYTE PTR ds:[ebx]",
        "lock",
        "repnz",
        "repz",
        "hlt",
        "cmc",
        "clc",
        "stc",
        "cli",
        "sti",
        "cld",
        "std",
    };
    std::vector<SDisasmCase> cases;
    // The bound has to match the number of strings above.
    for (int32_t m = 0; m < 54; ++m)
        cases.push_back({X86MnemonicId(1, m), {}, simple[m]});
    // The two adjust instructions carry a base byte of ten, so their text shows 0xa although the
    // case passes no operand.
    const char* simple0F[] = {"aad 0xa", "aam 0xa", "clts", "invd", "wbinvd", "emms"};
    for (int32_t m = 0; m < 6; ++m)
        cases.push_back({X86MnemonicId(2, m), {}, simple0F[m]});
    // Without an operand these use the short return opcodes; the forms that also pop bytes are in
    // the one-operand test.
    cases.push_back({eX86Ret, {}, "ret"});
    cases.push_back({eX86Retf, {}, "retf"});
    ExpectDisassembly(cases);
}

// Keeps the instruction and its register the same, so that a difference comes from the encoding of
// the address alone.
TEST(X86EmitterDisassembly, AddressForms)
{
    const SEmitterOperand ecx = R(eRegECX);
    // EBP without a displacement has no encoding of its own, since that bit pattern means a bare
    // address, so a zero has to be written and shows as +0x0. ESP as a base needs the extra index
    // byte. -128 still fits a signed byte and -129 does not. M drops a zero displacement where it
    // can, while MD32 keeps it. An index without a base always takes a 32-bit displacement. 4660
    // is 0x1234.
    ExpectDisassembly({
        {eX86Mov, {ecx, M(4, eRegEBX)}, "mov ecx,DWORD PTR [ebx]"},
        {eX86Mov, {ecx, M(4, eRegEBP)}, "mov ecx,DWORD PTR [ebp+0x0]"},
        {eX86Mov, {ecx, M(4, eRegESP)}, "mov ecx,DWORD PTR [esp]"},
        {eX86Mov, {ecx, M(4, eRegESP, 8)}, "mov ecx,DWORD PTR [esp+0x8]"},
        {eX86Mov, {ecx, M(4, eRegESP, 512)}, "mov ecx,DWORD PTR [esp+0x200]"},
        {eX86Mov, {ecx, MD32(4, eRegESP)}, "mov ecx,DWORD PTR [esp+0x0]"},
        {eX86Mov, {ecx, M(4, eRegEDI, -128)}, "mov ecx,DWORD PTR [edi-0x80]"},
        {eX86Mov, {ecx, M(4, eRegEDI, -129)}, "mov ecx,DWORD PTR [edi-0x81]"},
        {eX86Mov, {ecx, MD32(4, eRegEBX)}, "mov ecx,DWORD PTR [ebx+0x0]"},
        {eX86Mov, {ecx, M(4, eRegEBX, 8, eRegECX, 4)}, "mov ecx,DWORD PTR [ebx+ecx*4+0x8]"},
        {eX86Mov, {ecx, M(4, eRegEBX, 512, eRegECX, 4)}, "mov ecx,DWORD PTR [ebx+ecx*4+0x200]"},
        {eX86Mov, {ecx, M(4, eRegEAX, 0, eRegEDI, 8)}, "mov ecx,DWORD PTR [eax+edi*8]"},
        {eX86Mov, {ecx, M(4, eRegEBP, 0, eRegESI, 2)}, "mov ecx,DWORD PTR [ebp+esi*2+0x0]"},
        {eX86Mov, {ecx, M(4, eRegESP, 0, eRegEBP, 1)}, "mov ecx,DWORD PTR [esp+ebp*1]"},
        {eX86Mov, {ecx, MD32(4, eRegEDX, 0, eRegEBX, 1)}, "mov ecx,DWORD PTR [edx+ebx*1+0x0]"},
        {eX86Mov, {ecx, M(4, 0, 16, eRegECX, 4)}, "mov ecx,DWORD PTR [ecx*4+0x10]"},
        {eX86Mov, {ecx, Abs(4, 4660)}, "mov ecx,DWORD PTR ds:0x1234"},
        {eX86Mov, {ecx, MD32(4, 0, 4660)}, "mov ecx,DWORD PTR ds:0x1234"},
    });
}

TEST(X86EmitterDisassembly, OneOperandInstructions)
{
    // This is the memory operand [ebx], four bytes wide, and not the register.
    const SEmitterOperand ebx = M(4, eRegEBX);
    // A branch operand is a distance from the end of the instruction, but the text shows the
    // target counted from offset 0. A short jmp has 2 bytes, so 5 gives 0x7; the near one has 5,
    // so 1000 gives 1005, or 0x3ed. call takes 5 bytes and gives 0xa. jcxz needs an address-size
    // prefix, which makes it 3 bytes and gives 0x8. I32(-5) asks for the wide form: 5 - 5 is 0x0,
    // where a short jump would end at -3.
    std::vector<SDisasmCase> cases = {
        {eX86Inc, {R(eRegCX)}, "inc cx"},
        {eX86Dec, {R(eRegEDI)}, "dec edi"},
        {eX86Inc, {R(eRegCL)}, "inc cl"},
        {eX86Dec, {M(1, eRegEBX)}, "dec BYTE PTR [ebx]"},
        {eX86Inc, {M(2, eRegEBX)}, "inc WORD PTR [ebx]"},
        {eX86Dec, {M(4, eRegEBX, 8)}, "dec DWORD PTR [ebx+0x8]"},
        {eX86Not, {R(eRegCL)}, "not cl"},
        {eX86Neg, {M(2, eRegESI)}, "neg WORD PTR [esi]"},
        {eX86Mul, {R(eRegECX)}, "mul ecx"},
        {eX86Div, {M(1, eRegEAX)}, "div BYTE PTR [eax]"},
        {eX86Idiv, {R(eRegEDI)}, "idiv edi"},
        {eX86Bswap, {R(eRegECX)}, "bswap ecx"},
        {eX86Imul, {R(eRegCL)}, "imul cl"},
        {eX86Imul, {M(2, eRegEBX)}, "imul WORD PTR [ebx]"},
        {eX86Imul, {R(eRegECX)}, "imul ecx"},
        {eX86Int, {I(3)}, "int3"},
        {eX86Int, {I(33)}, "int 0x21"},
        {eX86Jcxz, {I(5)}, "jcxz 0x8"},
        {eX86Jecxz, {I(5)}, "jecxz 0x7"},
        {eX86Call, {I(5)}, "call 0xa"},
        {eX86Call, {M(2, eRegEBX)}, "call WORD PTR [ebx]"},
        {eX86Call, {R(eRegCX)}, "call cx"},
        {eX86Call, {R(eRegECX)}, "call ecx"},
        {eX86Call, {M(4, eRegEBX, 8, eRegECX, 4)}, "call DWORD PTR [ebx+ecx*4+0x8]"},
        {eX86Jmp, {I(5)}, "jmp 0x7"},
        {eX86Jmp, {I(1000)}, "jmp 0x3ed"},
        {eX86Jmp, {I32(-5)}, "jmp 0x0"},
        {eX86Jmp, {R(eRegCX)}, "jmp cx"},
        {eX86Jmp, {M(2, eRegEBX)}, "jmp WORD PTR [ebx]"},
        {eX86Jmp, {M(4, eRegEAX)}, "jmp DWORD PTR [eax]"},
        {eX86Loopne, {I(5)}, "loopne 0x7"},
        {eX86Loope, {I(5)}, "loope 0x7"},
        {eX86Loop, {I(5)}, "loop 0x7"},
        {eX86Pop, {Abs(2, 4660)}, "pop WORD PTR ds:0x1234"},
        {eX86Pop, {Abs(4, 4660)}, "pop DWORD PTR ds:0x1234"},
        {eX86Pop, {R(eRegCX)}, "pop cx"},
        {eX86Pop, {R(eRegECX)}, "pop ecx"},
        {eX86Push, {Abs(2, 4660)}, "push WORD PTR ds:0x1234"},
        {eX86Push, {Abs(4, 4660)}, "push DWORD PTR ds:0x1234"},
        {eX86Push, {R(eRegCX)}, "push cx"},
        {eX86Push, {R(eRegECX)}, "push ecx"},
        {eX86Push, {I(5)}, "push 0x5"},
        {eX86Push, {I(1000)}, "push 0x3e8"},
        {eX86Push, {I(70000)}, "push 0x11170"},
        {eX86Ret, {I(8)}, "ret 0x8"},
        {eX86Retf, {I(8)}, "retf 0x8"},
        {X86Setcc(eCondE), {ebx}, "sete BYTE PTR [ebx]"},
    };
    // sete writes one byte, but the shared operand was built with a size of 4. The change goes
    // through back(), so the sete line has to remain the last of the table.
    cases.back().ops[0].size = 1;
    // cc is indexed by condition code, so code 4 gives "je", "sete" and "cmove". The short jump
    // has 2 bytes, and 2 + 5 is 0x7.
    for (int32_t c = 0; c < 16; ++c) {
        const auto cond = static_cast<EX86Condition>(c);
        cases.push_back({X86Jcc(cond), {I(5)}, std::string("j") + cc[c] + " 0x7"});
        // 1000 does not fit a signed byte, so the near form with its 6 bytes is used: 6 + 1000 is
        // 1006, or 0x3ee.
        cases.push_back({X86Jcc(cond), {I(1000)}, std::string("j") + cc[c] + " 0x3ee"});
        cases.push_back({X86Setcc(cond), {R(eRegCL)}, std::string("set") + cc[c] + " cl"});
    }
    ExpectDisassembly(cases);
}

TEST(X86EmitterDisassembly, TwoOperandIntegerInstructions)
{
    // The accumulator registers appear beside CL, CX and ECX because many instructions have a
    // shorter form for the accumulator, and both forms need a case.
    const SEmitterOperand al = R(eRegAL), cl = R(eRegCL), ax = R(eRegAX), cx = R(eRegCX);
    const SEmitterOperand eax = R(eRegEAX), ecx = R(eRegECX);
    // The same address in three widths; the operand size alone selects the byte, word or dword
    // form.
    const SEmitterOperand b8 = M(1, eRegEBX), w16 = M(2, eRegEBX), d32 = M(4, eRegEBX);
    // Some texts differ from the operand order given. test and xchg work the same both ways and
    // have one encoding for register and memory, so {cl, b8} comes back as "BYTE PTR [ebx],cl".
    // imul with a register and an immediate is the three-operand form with the register repeated.
    // A shift by one has its own opcode and prints "1", while an immediate count prints in hex.
    // The accumulator moves to and from a bare address print no size, unlike the general form. The
    // prefix for 16-bit operands shows up as "data16" before arpl.
    std::vector<SDisasmCase> cases = {
        // Arithmetic and logic, one form per member.
        {eX86Add, {al, I(5)}, "add al,0x5"},
        {eX86Or, {ax, I(1000)}, "or ax,0x3e8"},
        {eX86Adc, {eax, I(5)}, "adc eax,0x5"},
        {eX86Sbb, {b8, I(5)}, "sbb BYTE PTR [ebx],0x5"},
        {eX86And, {cx, I(5)}, "and cx,0x5"},
        {eX86Sub, {w16, I(1000)}, "sub WORD PTR [ebx],0x3e8"},
        {eX86Xor, {ecx, I(5)}, "xor ecx,0x5"},
        {eX86Cmp, {ecx, I(1000)}, "cmp ecx,0x3e8"},
        {eX86Add, {cl, al}, "add cl,al"},
        {eX86Or, {w16, cx}, "or WORD PTR [ebx],cx"},
        {eX86Adc, {d32, ecx}, "adc DWORD PTR [ebx],ecx"},
        {eX86Sbb, {cl, b8}, "sbb cl,BYTE PTR [ebx]"},
        {eX86And, {cx, w16}, "and cx,WORD PTR [ebx]"},
        {eX86Sub, {ecx, d32}, "sub ecx,DWORD PTR [ebx]"},
        {eX86Xor, {eax, eax}, "xor eax,eax"},
        {eX86Cmp, {d32, I32(5)}, "cmp DWORD PTR [ebx],0x5"},
        {eX86Arpl, {w16, cx}, "data16 arpl WORD PTR [ebx],cx"},
        {eX86Lar, {cx, w16}, "lar cx,WORD PTR [ebx]"},
        {eX86Lsl, {ecx, eax}, "lsl ecx,eax"},
        {eX86Bsf, {ecx, d32}, "bsf ecx,DWORD PTR [ebx]"},
        {eX86Bsr, {cx, ax}, "bsr cx,ax"},
        {eX86Lea, {ecx, M(4, eRegEBX, 8, eRegEAX, 2)}, "lea ecx,[ebx+eax*2+0x8]"},
        {eX86Lea, {cx, M(2, eRegEBX)}, "lea cx,[ebx]"},
        {eX86Bt, {ecx, I(5)}, "bt ecx,0x5"},
        {eX86Bts, {cx, I(5)}, "bts cx,0x5"},
        {eX86Btr, {d32, ecx}, "btr DWORD PTR [ebx],ecx"},
        {eX86Btc, {w16, cx}, "btc WORD PTR [ebx],cx"},
        {eX86Cmpxchg, {cl, al}, "cmpxchg cl,al"},
        {eX86Cmpxchg, {cx, ax}, "cmpxchg cx,ax"},
        {eX86Cmpxchg, {d32, ecx}, "cmpxchg DWORD PTR [ebx],ecx"},
        {eX86Xadd, {b8, cl}, "xadd BYTE PTR [ebx],cl"},
        {eX86Xadd, {cx, ax}, "xadd cx,ax"},
        {eX86Xadd, {ecx, eax}, "xadd ecx,eax"},
        {eX86Enter, {I(16), I(2)}, "enter 0x10,0x2"},
        {eX86Imul, {cx, w16}, "imul cx,WORD PTR [ebx]"},
        {eX86Imul, {ecx, eax}, "imul ecx,eax"},
        {eX86Imul, {cx, I(5)}, "imul cx,cx,0x5"},
        {eX86Imul, {ecx, I(5)}, "imul ecx,ecx,0x5"},
        {eX86Imul, {cx, I(1000)}, "imul cx,cx,0x3e8"},
        {eX86Imul, {ecx, I(70000)}, "imul ecx,ecx,0x11170"},
        {eX86In, {al, I(5)}, "in al,0x5"},
        {eX86In, {ax, I(5)}, "in ax,0x5"},
        {eX86In, {eax, I(5)}, "in eax,0x5"},
        {eX86In, {al, R(eRegDX)}, "in al,dx"},
        {eX86In, {ax, R(eRegDX)}, "in ax,dx"},
        {eX86In, {eax, R(eRegDX)}, "in eax,dx"},
        {eX86Out, {I(5), al}, "out 0x5,al"},
        {eX86Out, {I(5), ax}, "out 0x5,ax"},
        {eX86Out, {I(5), eax}, "out 0x5,eax"},
        {eX86Out, {R(eRegDX), al}, "out dx,al"},
        {eX86Out, {R(eRegDX), ax}, "out dx,ax"},
        {eX86Out, {R(eRegDX), eax}, "out dx,eax"},
        // Moves.
        {eX86Mov, {al, Abs(1, 4660)}, "mov al,ds:0x1234"},
        {eX86Mov, {ax, Abs(2, 4660)}, "mov ax,ds:0x1234"},
        {eX86Mov, {eax, Abs(4, 4660)}, "mov eax,ds:0x1234"},
        {eX86Mov, {Abs(1, 4660), al}, "mov ds:0x1234,al"},
        {eX86Mov, {Abs(2, 4660), ax}, "mov ds:0x1234,ax"},
        {eX86Mov, {Abs(4, 4660), eax}, "mov ds:0x1234,eax"},
        {eX86Mov, {cl, I(5)}, "mov cl,0x5"},
        {eX86Mov, {cx, I(1000)}, "mov cx,0x3e8"},
        {eX86Mov, {ecx, I(70000)}, "mov ecx,0x11170"},
        {eX86Mov, {b8, I(5)}, "mov BYTE PTR [ebx],0x5"},
        {eX86Mov, {w16, I(1000)}, "mov WORD PTR [ebx],0x3e8"},
        {eX86Mov, {d32, I(5)}, "mov DWORD PTR [ebx],0x5"},
        {eX86Mov, {cl, al}, "mov cl,al"},
        {eX86Mov, {w16, cx}, "mov WORD PTR [ebx],cx"},
        {eX86Mov, {d32, ecx}, "mov DWORD PTR [ebx],ecx"},
        {eX86Mov, {cl, b8}, "mov cl,BYTE PTR [ebx]"},
        {eX86Mov, {cx, w16}, "mov cx,WORD PTR [ebx]"},
        {eX86Mov, {ecx, d32}, "mov ecx,DWORD PTR [ebx]"},
        {eX86Movzx, {cx, b8}, "movzx cx,BYTE PTR [ebx]"},
        {eX86Movzx, {ecx, al}, "movzx ecx,al"},
        {eX86Movzx, {ecx, w16}, "movzx ecx,WORD PTR [ebx]"},
        {eX86Movsx, {cx, R(eRegBL)}, "movsx cx,bl"},
        {eX86Movsx, {ecx, cl}, "movsx ecx,cl"},
        {eX86Movsx, {ecx, ax}, "movsx ecx,ax"},
        // Shifts and rotates, one form per member.
        {eX86Rol, {cl, I(1)}, "rol cl,1"},
        {eX86Ror, {w16, I(1)}, "ror WORD PTR [ebx],1"},
        {eX86Rcl, {ecx, I(1)}, "rcl ecx,1"},
        {eX86Rcr, {cl, cl}, "rcr cl,cl"},
        {eX86Shl, {cx, cl}, "shl cx,cl"},
        {eX86Shr, {ecx, cl}, "shr ecx,cl"},
        {eX86Sar, {b8, I(5)}, "sar BYTE PTR [ebx],0x5"},
        {eX86Shl, {cx, I(5)}, "shl cx,0x5"},
        {eX86Sar, {eax, I(5)}, "sar eax,0x5"},
        // Test and exchange.
        {eX86Test, {al, I(5)}, "test al,0x5"},
        {eX86Test, {ax, I(1000)}, "test ax,0x3e8"},
        {eX86Test, {eax, I(70000)}, "test eax,0x11170"},
        {eX86Test, {b8, I(5)}, "test BYTE PTR [ebx],0x5"},
        {eX86Test, {cx, I(1000)}, "test cx,0x3e8"},
        {eX86Test, {d32, I(5)}, "test DWORD PTR [ebx],0x5"},
        {eX86Test, {cl, al}, "test cl,al"},
        {eX86Test, {w16, cx}, "test WORD PTR [ebx],cx"},
        {eX86Test, {ecx, eax}, "test ecx,eax"},
        {eX86Test, {cl, b8}, "test BYTE PTR [ebx],cl"},
        {eX86Test, {cx, w16}, "test WORD PTR [ebx],cx"},
        {eX86Test, {ecx, d32}, "test DWORD PTR [ebx],ecx"},
        {eX86Xchg, {ax, cx}, "xchg cx,ax"},
        {eX86Xchg, {eax, ecx}, "xchg ecx,eax"},
        {eX86Xchg, {cx, ax}, "xchg cx,ax"},
        {eX86Xchg, {ecx, eax}, "xchg ecx,eax"},
        {eX86Xchg, {b8, cl}, "xchg BYTE PTR [ebx],cl"},
        {eX86Xchg, {w16, cx}, "xchg WORD PTR [ebx],cx"},
        {eX86Xchg, {ecx, ecx}, "xchg ecx,ecx"},
        {eX86Xchg, {cl, b8}, "xchg BYTE PTR [ebx],cl"},
        {eX86Xchg, {cx, w16}, "xchg WORD PTR [ebx],cx"},
        {eX86Xchg, {ecx, d32}, "xchg DWORD PTR [ebx],ecx"},
        {X86Cmovcc(eCondE), {cx, w16}, "cmove cx,WORD PTR [ebx]"},
    };
    // Runs the register form through all sixteen conditions; the last line of the table covers the
    // memory form.
    for (int32_t c = 0; c < 16; ++c)
        cases.push_back(
            {X86Cmovcc(static_cast<EX86Condition>(c)), {ecx, eax}, std::string("cmov") + cc[c] + " ecx,eax"});
    ExpectDisassembly(cases);
}

TEST(X86EmitterDisassembly, ThreeOperandInstructions)
{
    // Each pair uses two different registers, so swapped register fields would show in the text.
    const SEmitterOperand cx = R(eRegCX), ecx = R(eRegECX), ax = R(eRegAX), eax = R(eRegEAX);
    // imul has a short form for immediates that fit a signed byte, tried with 5, and a wide one,
    // tried with 1000. Its destination is a register and its source may be memory. The double
    // shifts are the other way round: the destination may be memory, and the count is an immediate
    // or CL.
    ExpectDisassembly({
        {eX86Imul, {cx, M(2, eRegEBX), I(5)}, "imul cx,WORD PTR [ebx],0x5"},
        {eX86Imul, {ecx, eax, I(5)}, "imul ecx,eax,0x5"},
        {eX86Imul, {cx, ax, I(1000)}, "imul cx,ax,0x3e8"},
        {eX86Imul, {ecx, M(4, eRegEBX), I(1000)}, "imul ecx,DWORD PTR [ebx],0x3e8"},
        {eX86Shld, {M(2, eRegEBX), cx, I(5)}, "shld WORD PTR [ebx],cx,0x5"},
        {eX86Shld, {ecx, eax, I(5)}, "shld ecx,eax,0x5"},
        {eX86Shrd, {cx, ax, R(eRegCL)}, "shrd cx,ax,cl"},
        {eX86Shrd, {M(4, eRegEBX), eax, R(eRegCL)}, "shrd DWORD PTR [ebx],eax,cl"},
    });
}

TEST(X86EmitterDisassembly, MmxInstructions)
{
    // The memory operand is declared four bytes wide, yet most texts below say QWORD: the opcode
    // fixes how much is read. punpckldq and movd do access just four bytes.
    const SEmitterOperand mm0 = R(eRegMM0), mm1 = R(eRegMM1), m32 = M(4, eRegEBX);
    std::vector<SDisasmCase> cases = {
        {eX86Punpckldq, {mm0, m32}, "punpckldq mm0,DWORD PTR [ebx]"},
        {eX86Paddd, {mm0, m32}, "paddd mm0,QWORD PTR [ebx]"},
        {eX86Movq, {mm0, mm1}, "movq mm0,mm1"},
        {eX86Movq, {mm0, m32}, "movq mm0,QWORD PTR [ebx]"},
        {eX86Movq, {m32, mm0}, "movq QWORD PTR [ebx],mm0"},
        {eX86Movd, {mm1, R(eRegEAX)}, "movd mm1,eax"},
        {eX86Movd, {R(eRegEAX), mm1}, "movd eax,mm1"},
        {eX86Movd, {mm0, m32}, "movd mm0,DWORD PTR [ebx]"},
        {eX86Movd, {m32, mm0}, "movd DWORD PTR [ebx],mm0"},
        {eX86Psllq, {mm0, m32}, "psllq mm0,QWORD PTR [ebx]"},
    };
    // The last nine names here are also the first nine of the next table, so "packsswb" is member
    // 3 of group 34 and member 0 of group 35. Both routes must give the same instruction.
    const char* unpack[] = {"punpcklbw", "punpcklwd", "punpckldq", "packsswb",  "pcmpgtb",   "pcmpgtw",
                            "pcmpgtd",   "packuswb",  "punpckhbw", "punpckhwd", "punpckhdq", "packssdw"};
    for (int32_t m = 0; m < 12; ++m)
        cases.push_back({X86MnemonicId(34, m), {mm0, mm1}, std::string(unpack[m]) + " mm0,mm1"});
    // Position is again the member number, from "packsswb" at 0 to "paddd" at 32.
    const char* arith[] = {"packsswb",  "pcmpgtb",  "pcmpgtw", "pcmpgtd", "packuswb", "punpckhbw", "punpckhwd",
                           "punpckhdq", "packssdw", "pcmpeqb", "pcmpeqw", "pcmpeqd",  "pmullw",    "psubusb",
                           "psubusw",   "pand",     "paddusb", "paddusw", "pandn",    "pmulhw",    "psubsb",
                           "psubsw",    "por",      "paddsb",  "paddsw",  "pxor",     "pmaddwd",   "psubb",
                           "psubw",     "psubd",    "paddb",   "paddw",   "paddd"};
    for (int32_t m = 0; m < 33; ++m)
        cases.push_back({X86MnemonicId(35, m), {mm0, mm1}, std::string(arith[m]) + " mm0,mm1"});
    // Each shift takes its count from a register or from an immediate byte, and these are separate
    // opcodes. The immediate form uses mm3 because a register number of zero would not show
    // whether the register field is filled in.
    const char* shifts[] = {"psrlw", "psrld", "psrlq", "psraw", "psrad", "psllw", "pslld", "psllq"};
    for (int32_t m = 0; m < 8; ++m) {
        cases.push_back({X86MnemonicId(38, m), {mm0, mm1}, std::string(shifts[m]) + " mm0,mm1"});
        cases.push_back({X86MnemonicId(38, m), {R(eRegMM3), I(5)}, std::string(shifts[m]) + " mm3,0x5"});
    }
    ExpectDisassembly(cases);
}

// Every handler with every combination of a pool of operands (valid, boundary and malformed):
// the count is exactly what was appended, and every distinct encoding accepted decodes as one
// instruction of that length with no undefined opcode.
TEST(X86EmitterDisassembly, EveryAcceptedCombinationDecodesWhole)
{
    // Claims to be one byte wide while naming a 32-bit register, so size and register contradict
    // each other.
    SEmitterOperand wrongSize = R(eRegECX);
    wrongSize.size = 1;
    // The immediates sit at the edges of the signed byte (-128, 127, 128) and the signed word
    // (-32768, 32767), with 70000 beyond both. Among the addresses, ESP as an index has no
    // encoding, and at scale 1 it can only work by trading places with the base. The malformed
    // operands may be refused; what counts is that whatever is accepted decodes properly.
    const std::vector<SEmitterOperand> pool = {
        R(eRegAL),
        R(eRegCL),
        R(eRegAH),
        R(eRegAX),
        R(eRegDX),
        R(eRegSI),
        R(eRegEAX),
        R(eRegECX),
        R(eRegESP),
        R(eRegEBP),
        R(eRegMM0),
        R(eRegMM5),
        I(0),
        I(1),
        I(3),
        I(-128),
        I(127),
        I(128),
        I(-32768),
        I(32767),
        I(70000),
        I32(5),
        M(1, eRegEBX),
        M(2, eRegEBP),
        M(4, eRegESP, 8),
        M(4, eRegEBX, 512, eRegECX, 4),
        MD32(4, eRegEBX),
        Abs(4, 0x1234),
        Abs(2, 0x1234),
        Abs(1, 0x1234),
        M(4, 0, 16, eRegEDI, 8),
        M(8, eRegEBX),
        M(4, eRegEBX, 0, eRegESP, 1),
        M(4, eRegAX),
        R(72),
        wrongSize,
    };
    // Three operands are drawn from a shorter list to keep the run affordable: 11 operands give
    // 1331 triples for each id, while the 36 of the pool would give 46656.
    const std::vector<SEmitterOperand> small = {
        R(eRegCL),
        R(eRegCX),
        R(eRegEAX),
        R(eRegMM1),
        I(1),
        I(5),
        I(1000),
        I32(5),
        M(2, eRegEBX),
        M(4, eRegEBX, 8, eRegECX, 4),
        M(4, eRegEBX, 0, eRegESP, 1),
    };
    // Values around the ends of groups seen above: 53 and 54 for group 1, 5 and 6 for group 2, 11
    // and 12 for group 34, 32 and 33 for group 35, 7 and 8 for group 38. The higher of each pair
    // is one past the members tested there.
    const int32_t members[] = {0, 1, 2, 4, 5, 6, 7, 8, 11, 12, 15, 16, 32, 33, 53, 54, 255};

    // Many combinations give the same bytes, and the set keeps each encoding once.
    std::set<Bytes> accepted;
    CX86Emitter e;
    // Tries one id with one operand list and records the bytes if it was accepted. A failed
    // assertion leaves the lambda alone, so the remaining combinations are still tried.
    auto check = [&](int32_t id, const std::vector<SEmitterOperand>& ops) {
        // Empties the shared buffer, so that the count afterwards is what this one call appended.
        e.Code().SetSize(0, -1, 0);
        const int32_t n = EmitOperands(e, id, ops);
        // This also covers refusals: a return of 0 means that nothing may have been left in the
        // buffer, not even a prefix or an opcode written before the operand was turned down.
        ASSERT_EQ(n, e.Code().m_count) << "id " << id;
        if (n > 0)
            accepted.insert(CodeBytes(e));
    };
    // The upper bound is included, so the number kEmitterGroupCount itself is tried as a group.
    for (int32_t group = 0; group <= kEmitterGroupCount; ++group) {
        for (int32_t member : members) {
            const int32_t id = X86MnemonicId(group, member);
            check(id, {});
            for (const auto& a : pool) {
                check(id, {a});
                for (const auto& b : pool)
                    check(id, {a, b});
            }
            for (const auto& a : small)
                for (const auto& b : small)
                    for (const auto& c : small)
                        check(id, {a, b, c});
        }
    }

    // Lone prefixes join the instruction after them; they are checked one by one elsewhere.
    for (uint8_t prefix : {0xF0, 0xF2, 0xF3})
        accepted.erase(Bytes{prefix});
    // The copy gives each encoding an index, which the spans below share.
    std::vector<Bytes> all(accepted.begin(), accepted.end());
    // All encodings are laid end to end in one file, which spares a file for each. Codes of 2 and
    // 5 bytes get the spans (0, 2) and (2, 5), and the next one starts at 7. If the disassembler
    // sees a different length anywhere, it falls out of step, and a start or a length no longer
    // matches.
    Bytes joined;
    std::vector<std::pair<int32_t, int32_t>> spans; // offset, length
    for (const Bytes& code : all) {
        spans.push_back({static_cast<int32_t>(joined.size()), static_cast<int32_t>(code.size())});
        joined.insert(joined.end(), code.begin(), code.end());
    }
    const auto decoded = Disassemble({joined});
    // Looked up by offset and not by position, because an encoding that splits in two would shift
    // all positions after it.
    std::map<int32_t, SDecoded> byOffset;
    for (const SDecoded& d : decoded[0])
        byOffset[d.offset] = d;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto it = byOffset.find(spans[i].first);
        // A missing start means that an earlier instruction ran over it. The check is fatal since
        // the iterator is used next.
        ASSERT_NE(it, byOffset.end()) << Hex(all[i]);
        EXPECT_EQ(it->second.length, spans[i].second) << Hex(all[i]) << ": " << it->second.text;
        // The disassembler prints "(bad)" for an opcode that it does not know.
        EXPECT_EQ(it->second.text.find("(bad)"), std::string::npos) << Hex(all[i]);
    }
    // Without a lower bound, an emitter that refused nearly everything would pass the loop above
    // with hardly anything checked.
    EXPECT_GT(all.size(), 500u);
}
