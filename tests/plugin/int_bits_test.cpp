// plugin.dll's integer bit functions called through the stand-in host.
#include "tests/support/host_test.h"

using host::Value;

namespace {

class PluginIntBitsTest : public HostTest {
 protected:
  void SetUp() override { LoadDist("plugin"); }
  int32_t Call(const std::string& name, std::initializer_list<int32_t> args) {
    std::vector<Value> values;
    for (int32_t a : args) values.push_back(Value::Int(a));
    Value r = host.Call(name, values);
    return r.kind() == Value::Kind::Boolean ? (r.AsBool() ? 1 : 0) : r.AsInt();
  }
};

struct Case {
  const char* method;
  std::vector<int32_t> args;
  int32_t expected;
};

constexpr int32_t kMin = INT32_MIN;

TEST_F(PluginIntBitsTest, Table) {
  const Case cases[] = {
      // Shifts: the magnitude of count modulo 32, the sign picks the direction.
      {"ArithmeticShift", {-8, -1}, -4},
      {"ArithmeticShift", {-1, -31}, -1},
      {"LogicalShift", {-8, -1}, 2147483644},
      {"LogicalShift", {-1, -31}, 1},
      {"ArithmeticShift", {1, 31}, kMin},
      {"ArithmeticShift", {1, 32}, 1},
      {"ArithmeticShift", {1, 33}, 2},
      {"ArithmeticShift", {5, -32}, 5},
      {"ArithmeticShift", {0x1234, kMin}, 0x1234},
      {"LogicalShift", {0x1234, kMin}, 0x1234},
      {"ArithmeticShift", {kMin, -33}, -1073741824},
      {"LogicalShift", {kMin, -33}, 0x40000000},
      {"LogicalShift", {3, 64}, 3},
      {"LogicalShift", {-1, -2147483647}, 1},  // distance 31
      // Rotation within a field.
      {"BitwiseRotate", {0x01, 1, 0, 8}, 0x02},
      {"BitwiseRotate", {0x80, 1, 0, 8}, 0x01},
      {"BitwiseRotate", {0x01, -1, 0, 8}, 0x80},
      {"BitwiseRotate", {0x5678, 4, 8, 8}, 0x6578},
      {"BitwiseRotate", {0x5678, 1, -4, 8}, 0x5671},
      {"BitwiseRotate", {0x5A, 9, 0, 8}, 0xB4},
      {"BitwiseRotate", {0x5A, -9, 0, 8}, 0x2D},
      {"BitwiseRotate", {0x5A, 8, 0, 8}, 0x5A},
      {"BitwiseRotate", {0x1234567, 1, 28, 8}, 0x1234567},  // field bits 28..31 are 0
      {"BitwiseRotate", {0x12345678, 1, 28, 8}, 0x22345678},
      {"BitwiseRotate", {kMin, 1, 28, 8}, 0x10000000},
      {"BitwiseRotate", {0x12345678, 3, 31, 5}, 0x12345678},
      {"BitwiseRotate", {0x12345678, 3, 40, 8}, 0x12345678},
      {"BitwiseRotate", {0x12345678, 3, 0, 1}, 0x12345678},
      {"BitwiseRotate", {0x12345678, 3, 0, 0}, 0x12345678},
      {"BitwiseRotate", {0x12345678, 0, 0, 32}, 0x12345678},
      {"BitwiseRotate", {0x12345678, 4, 0, 32}, 0x23456781},
      {"BitwiseRotate", {0x12345678, -4, 0, 2147483647}, static_cast<int32_t>(0x81234567)},
      {"BitwiseRotate", {0x12345678, kMin, 0, 32}, 0x12345678},  // 2^31 mod 32 = 0
      {"BitwiseRotate", {0x12345678, kMin, 0, 24}, 0x12783456},  // right by 2^31 mod 24 = 8
      {"BitwiseRotate", {0x12345678, 4, kMin, 2147483647}, 0x12345678},
      {"BitwiseRotate", {0x12345678, 4, -2147483647, 2147483647}, 0x12345678},
      {"BitwiseRotate", {-1, 5, 3, 7}, -1},
      // Single bits: numbers outside 0..31 select nothing.
      {"BitVal", {31}, kMin},
      {"BitVal", {32}, 0},
      {"BitVal", {-1}, 0},
      {"BitVal", {0}, 1},
      {"BitIncl", {0, 31}, kMin},
      {"BitIncl", {5, 32}, 5},
      {"BitIncl", {5, -1}, 5},
      {"BitExcl", {-1, 0}, -2},
      {"BitExcl", {7, -1}, 7},
      {"BitExcl", {-1, 31}, 0x7fffffff},
      {"BitIsSet", {-1, 31}, 1},
      {"BitIsSet", {-1, 32}, 0},
      {"BitIsSet", {1, -1}, 0},
      {"BitIsSet", {2, 1}, 1},
      {"BitIsSet", {2, 0}, 0},
      // Combinations on all 32 bits.
      {"BitwiseNot", {0}, -1},
      {"BitwiseNot", {kMin}, 0x7fffffff},
      {"BitwiseNOr", {0xF0, 0x3C}, -49},
      {"BitwiseNAnd", {0xF0, 0x3C}, -253},
      {"BitwiseDiff", {0xF0, 0x3C}, 0xC0},
      {"BitwiseDiff", {-1, kMin}, 0x7fffffff},
  };
  for (const Case& c : cases) {
    std::string trace = c.method;
    for (int32_t a : c.args) trace += " " + std::to_string(a);
    SCOPED_TRACE(trace);
    std::vector<Value> values;
    for (int32_t a : c.args) values.push_back(Value::Int(a));
    Value r = host.Call(c.method, values);
    const int32_t got = r.kind() == Value::Kind::Boolean ? r.AsBool() : r.AsInt();
    EXPECT_EQ(got, c.expected);
  }
}

// Rotating by c and by c + width, or left by c and right by width - c, agree.
TEST_F(PluginIntBitsTest, RotationIsPeriodicInTheFieldWidth) {
  const int32_t values[] = {0x12345678, -1, kMin, 0x5A5A5A5A, 0x00F00F00};
  for (int32_t v : values) {
    for (int32_t width : {2, 3, 8, 13, 31, 32}) {
      for (int32_t offset : {0, (32 - width) / 2, 32 - width}) {  // fields that fit the word
        for (int32_t c : {1, 2, 5, width - 1}) {
          SCOPED_TRACE(testing::Message() << v << " " << c << " " << offset << " " << width);
          const int32_t left = Call("BitwiseRotate", {v, c, offset, width});
          EXPECT_EQ(left, Call("BitwiseRotate", {v, c + width, offset, width}));
          EXPECT_EQ(left, Call("BitwiseRotate", {v, -(width - c), offset, width}));
          const uint32_t outside = ~((width == 32 ? 0xffffffffu : (1u << width) - 1) << offset);
          EXPECT_EQ(static_cast<uint32_t>(left) & outside, static_cast<uint32_t>(v) & outside);
        }
      }
    }
  }
}

}  // namespace
