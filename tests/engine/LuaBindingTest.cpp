/*
 * Checks how C++ classes and functions behave once they are bound into a LuaState. The fixture
 * gives each test a new state, registers a plain class and a small set of engine objects in it,
 * and the tests then run Lua chunks and read the outcome back through globals or through the
 * raised message. Scripts reach only the C++ members that the two Bind methods, or the test
 * itself, put there. Player, Log and the statics of Account live outside the state and outlast it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"

using namespace engine;
using namespace engine::lua;

namespace {

// Counts its live instances in a static, which lets a test prove that accounts made by scripts
// were really destroyed.
class Account : public std::enable_shared_from_this<Account> {
 public:
  explicit Account(std::string owner) : owner_(std::move(owner)) { ++count; }
  ~Account() { --count; }
  int Deposit(int amount) { return balance_ += amount; }
  int Deposit(int amount, const std::string& memo) {
    memos.push_back(memo);
    return Deposit(amount);
  }
  int balance() const { return balance_; }
  const std::string& owner() const { return owner_; }
  void setOwner(std::string owner) { owner_ = std::move(owner); }
  // Out parameters: the remaining balance and a receipt text.
  bool Withdraw(int amount, int& left, Out<std::string>& receipt) {
    // A refused withdrawal returns before either output is written. With 10 in the account, taking
    // 4 leaves 6 and a receipt ending in 4; asking for 99 then fails and the balance stays at 6.
    if (amount > balance_) return false;
    balance_ -= amount;
    left = balance_;
    *receipt = owner_ + ":" + std::to_string(amount);
    return true;
  }

  std::vector<std::string> memos;
  int limit = 100;
  static inline int count = 0;
  static inline std::string bank = "first";

 private:
  std::string owner_;
  int balance_ = 0;
};

// A behaviour that keeps what scripts hand it.
class Holder : public Behaviour {
 public:
  LuaFunction callback;
  LuaTable data;
  int Fire(int v) { return callback.Call<int>(v); }
};

class LuaBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    Player::Reset();
    Log::Reset();
    BindAccount();
    BindEngine();
  }
  // Runs before the fixture's members are destroyed, so the Lua state is still open while the
  // engine is reset.
  void TearDown() override {
    Player::Reset();
    Log::Reset();
  }

  void BindAccount() {
    // The casts pick one Deposit overload each; both go under the same name, and the call's
    // arguments decide between them. Withdraw's plain reference and its Out parameter both become
    // extra results. Scripts can write a property that has a setter or points at a data member,
    // while ReadOnly and a static getter alone raise on writing.
    state.Class<Account>("bank.Account")
        .Constructor<std::string>()
        .Method("Deposit", static_cast<int (Account::*)(int)>(&Account::Deposit))
        .Method("Deposit", static_cast<int (Account::*)(int, const std::string&)>(&Account::Deposit))
        .Method("Withdraw", &Account::Withdraw)
        .ReadOnly("balance", &Account::balance)
        .Property("owner", &Account::owner, &Account::setOwner)
        .Property("limit", &Account::limit)
        .Method("Memos", [](const Account& a) { return a.memos; })
        .StaticProperty("count", [] { return Account::count; })
        .StaticProperty("bank", &Account::bank)
        .Static("Parse", [](std::string_view text, Out<int>& value) {
          // Builds the number digit by digit: 1234 goes through 1, 12 and 123. A character outside
          // 0 to 9 returns before value is assigned, and an empty text puts 0 in value but still
          // reports false.
          int v = 0;
          for (char c : text) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
          }
          *value = v;
          return !text.empty();
        })
        .Static("Fail", [] { throw std::runtime_error("the bank is closed"); });
  }

  void BindEngine() {
    state.Class<Object>("Object").Property("name", &Object::name, [](Object& o, std::string n) { o.setName(n); });
    state.Class<GameObject, Object>("GameObject")
        .Static("Create", [](std::string name) { return GameObject::Create(std::move(name)); })
        .Static("Find", [](std::string_view name) { return GameObject::Find(name); })
        .Method("SetActive", &GameObject::SetActive)
        .ReadOnly("activeSelf", &GameObject::activeSelf)
        .Method("AddHolder", [](GameObject& go) { return go.AddComponent<Holder>(); });
    state.Class<Component, Object>("Component").ReadOnly("gameObject", &Component::gameObject);
    state.Class<Holder, Component>("Holder")
        .Method("SetCallback", [](Holder& h, LuaFunction f) { h.callback = std::move(f); })
        .Method("SetData", [](Holder& h, LuaTable t) { h.data = std::move(t); })
        .Method("Fire", &Holder::Fire);
    state.Function("Destroy", [](Object* o) { Object::Destroy(o); });
    state.Function("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); });
    // Declares the base type as its result although the object is a GameObject, to test which
    // class the script value gets.
    state.Function("AsObject", [](GameObject* go) -> Object* { return go; });
  }

  // Runs a chunk and expects it to succeed; failures show the Lua message.
  void Run(const std::string& text) {
    try {
      state.Run(text);
    } catch (const LuaError& e) {
      ADD_FAILURE() << e.what() << "\n" << e.Trace();
    }
  }
  // The message of the error a chunk raises ("" when it raises none).
  std::string ErrorOf(const std::string& text) {
    try {
      state.Run(text);
    } catch (const LuaError& e) {
      return e.what();
    }
    // Searching this empty result for a message finds nothing, so a chunk that wrongly succeeds
    // fails the expectation in the caller.
    return "";
  }
  template <class T>
  T Global(const char* name) {
    return state.Globals().Get<T>(name);
  }

  LuaState state;
};

TEST_F(LuaBinding, InstanceAndStaticMembersPropertiesAndOverloads) {
  // Only keep is global, so the other account is unreachable as soon as the chunk ends.
  Run(R"(
    local a = bank.Account("ann")
    local b = bank.Account.New("bob")
    assert(bank.Account.count == 2)
    assert(a:Deposit(5) == 5)
    assert(a:Deposit(7, "gift") == 12)
    assert(a.balance == 12 and a.owner == "ann")
    a.owner = "anna"
    a.limit = 250
    memos = a:Memos()
    owner, limit = a.owner, a.limit
    bank.Account.bank = "second"
    keep = a
  )");
  EXPECT_EQ(Global<std::string>("owner"), "anna");
  EXPECT_EQ(Global<int>("limit"), 250);
  EXPECT_EQ(Global<std::vector<std::string>>("memos"), std::vector<std::string>{"gift"});
  EXPECT_EQ(Account::bank, "second");
  // The static outlives this test's state, so the value written by the script is undone here.
  Account::bank = "first";

  EXPECT_NE(ErrorOf("keep.balance = 3").find("read-only"), std::string::npos);
  EXPECT_NE(ErrorOf("keep.nothing = 3").find("no member 'nothing'"), std::string::npos);
  // The colon call passes the object as the first argument, so three written arguments count as 4,
  // and the text in the next check is argument #2.
  EXPECT_NE(ErrorOf("keep:Deposit(1, 'a', 'b')").find("takes 4 argument"), std::string::npos);
  EXPECT_NE(ErrorOf("keep:Deposit('x')").find("bad argument #2 to 'bank.Account:Deposit' (number expected"),
            std::string::npos);
  EXPECT_NE(ErrorOf("bank.Account.count = 1").find("read-only"), std::string::npos);

  // Objects made by scripts belong to them.
  Run("keep = nil");
  // Lua frees the accounts only when it collects, so the count is checked after a forced
  // collection.
  state.CollectGarbage();
  EXPECT_EQ(Account::count, 0);
}

TEST_F(LuaBinding, OutputParametersComeBackAfterTheResult) {
  // The function's own result comes first, then the outputs in parameter order. Parse therefore
  // gives ok and value, and Withdraw gives wok, left and receipt, without the script passing
  // anything for them.
  Run(R"(
    ok, value = bank.Account.Parse("1234")
    bad = bank.Account.Parse("12x")
    local a = bank.Account("cy")
    a:Deposit(10)
    wok, left, receipt = a:Withdraw(4)
    nok = a:Withdraw(99)
  )");
  EXPECT_TRUE(Global<bool>("ok"));
  EXPECT_EQ(Global<int>("value"), 1234);
  EXPECT_FALSE(Global<bool>("bad"));
  EXPECT_TRUE(Global<bool>("wok"));
  EXPECT_EQ(Global<int>("left"), 6);
  EXPECT_EQ(Global<std::string>("receipt"), "cy:4");
  EXPECT_FALSE(Global<bool>("nok"));
}

TEST_F(LuaBinding, ArgumentsConvertOrRaise) {
  state.Function("Int", [](int32_t v) { return v; });
  state.Function("Byte", [](uint8_t v) { return v; });
  state.Function("Text", [](std::string v) { return v; });
  state.Function("Flag", [](bool v) { return v; });
  // The sign tells the two cases apart: Maybe(4) has no b and gives -4, Maybe(4, 3) gives 7.
  state.Function("Maybe", [](int a, std::optional<int> b) { return b ? a + *b : -a; });
  state.Function("Sum", [](std::vector<int> v) {
    int s = 0;
    for (int x : v) s += x;
    return s;
  });
  struct Case {
    const char* expr;
    const char* result;  // tostring of the result, or nullptr when it raises `error`
    const char* error;
  };
  // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. 2^31 is one more than the
  // largest int32_t, and 256 and -1 lie just outside uint8_t; these raise instead of wrapping. A
  // number is accepted as text but a string is not accepted as a number, and nil passes as false
  // while 1 is no boolean.
  const Case cases[] = {
      {"Int(-7)", "-7", nullptr},
      {"Int(2.9)", "2", nullptr},
      {"Int(-2.9)", "-2", nullptr},
      {"Int(2^31)", nullptr, "number out of range"},
      {"Int(0/0)", nullptr, "number out of range"},
      {"Int('3')", nullptr, "number expected, got string"},
      {"Byte(255)", "255", nullptr},
      {"Byte(256)", nullptr, "number out of range"},
      {"Byte(-1)", nullptr, "number out of range"},
      {"Text(12)", "12", nullptr},
      {"Text(nil)", nullptr, "string expected, got nil"},
      {"Flag(nil)", "false", nullptr},
      {"Flag(1)", nullptr, "boolean expected, got number"},
      {"Maybe(4)", "-4", nullptr},
      {"Maybe(4, 3)", "7", nullptr},
      {"Maybe()", nullptr, "takes 0 argument"},
      {"Sum({1, 2, 3})", "6", nullptr},
      {"Sum({1, 'x'})", nullptr, "element 2"},
  };
  for (const auto& c : cases) {
    std::string chunk = std::string("result = tostring(") + c.expr + ")";
    if (c.result) {
      Run(chunk);
      EXPECT_EQ(Global<std::string>("result"), c.result) << c.expr;
    } else {
      EXPECT_NE(ErrorOf(chunk).find(c.error), std::string::npos) << c.expr << " -> " << ErrorOf(chunk);
    }
  }
}

TEST_F(LuaBinding, DestroyedOrMissingObjectsRaiseInsteadOfCrashing) {
  // Equality could be answered by a metamethod, but a table lookup compares keys by identity, so
  // finding the entry under go proves that both routes gave the script the same value. activeSelf
  // is bound on GameObject and not on Object, so reading it through asObject shows which class was
  // chosen.
  Run(R"(
    go = GameObject.Create("hero")
    same = GameObject.Find("hero") == go
    seen = {}
    seen[GameObject.Find("hero")] = true
    keyed = seen[go]
    asObject = AsObject(go)
    derived = asObject.activeSelf
  )");
  EXPECT_TRUE(Global<bool>("same"));
  EXPECT_TRUE(Global<bool>("keyed")) << "one script value per object, so it works as a key";
  EXPECT_TRUE(Global<bool>("derived")) << "scripts see the most derived bound class";

  // A deferred destroy leaves the object usable until the end of the frame.
  Run("Destroy(go)");
  EXPECT_EQ(ErrorOf("assert(go.name == 'hero')"), "");
  Player::Frame();

  struct Case {
    const char* chunk;
    const char* error;
  };
  // The first three use a destroyed object; the rest pass nil, a table, a number or an object of
  // another class. The last one uses a dot instead of a colon, so 3 lands in the place of the
  // account.
  const Case cases[] = {
      {"return go.name", "the GameObject has been destroyed"},
      {"go:SetActive(false)", "the GameObject has been destroyed"},
      {"go.name = 'x'", "the GameObject has been destroyed"},
      {"bank.Account('x'):Deposit(nil)", "number expected, got nil"},
      {"GameObject.SetActive(nil, true)", "GameObject expected, got nil"},
      {"GameObject.SetActive(bank.Account('x'), true)", "GameObject expected, got bank.Account"},
      {"GameObject.SetActive({}, true)", "GameObject expected, got table"},
      {"bank.Account('x').Deposit(3, 4)", "bank.Account expected, got number"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ErrorOf(c.chunk).find(c.error), std::string::npos) << c.chunk << " -> " << ErrorOf(c.chunk);
  }
  Run("assert(tostring(go):find('destroyed'))");

  // A component read from a destroyed object fails the same way once its memory is gone.
  Run("h = GameObject.Create('holder'):AddHolder() DestroyImmediate(h.gameObject)");
  EXPECT_NE(ErrorOf("return h.gameObject").find("the Holder has been destroyed"), std::string::npos);
}

TEST_F(LuaBinding, ScriptReferencesAreReleasedWhenTheirOwnerDies) {
  // The table holds its values weakly, so it can show whether fn and data are still alive without
  // keeping them so. The chunk's own references to them are locals that end with it, which leaves
  // the Holder as the owner.
  Run(R"(
    watch = setmetatable({}, {__mode = "v"})
    local go = GameObject.Create("keeper")
    local h = go:AddHolder()
    local fn = function(v) return v * 2 end
    local data = {}
    watch.fn, watch.data = fn, data
    h:SetCallback(fn)
    h:SetData(data)
    holder, keeper = h, go
  )");
  int before = state.ReferenceCount();
  EXPECT_GE(before, 2);
  Run("assert(holder:Fire(21) == 42)");
  state.CollectGarbage();
  Run("assert(watch.fn and watch.data, 'the behaviour keeps both alive')");

  // The collection has to follow the destroy, because the weak entries vanish only when Lua
  // collects.
  Run("DestroyImmediate(keeper) holder, keeper = nil, nil");
  state.CollectGarbage();
  EXPECT_EQ(state.ReferenceCount(), before - 2);
  Run("assert(watch.fn == nil and watch.data == nil, 'released with the behaviour')");
}

TEST_F(LuaBinding, ReferencesOutlivingTheirStateAreInert) {
  LuaFunction fn;
  {
    LuaState other;
    other.Run("function f() return 1 end");
    fn = other.GetFunction("f");
    EXPECT_EQ(fn.Call<int>(), 1);
  }
  EXPECT_FALSE(fn.IsValid());
  // Call has to produce an int and so throws, while Invoke reports the failure as false; the two
  // together leave one logged error.
  EXPECT_THROW(fn.Call<int>(), LuaError);
  EXPECT_FALSE(fn.Invoke());
  EXPECT_EQ(Log::Count(LogType::Error), 1u);
}

TEST_F(LuaBinding, ErrorsAreLoggedWithTracebackOrThrownToCxx) {
  // The first chunk fails while it is parsed and the second while it runs; both come back as false
  // and add one log entry each.
  EXPECT_FALSE(state.DoString("local x = = 1", "hotfix"));
  EXPECT_FALSE(state.DoString("local function inner() error('boom') end inner()", "hotfix"));
  auto entries = Log::Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].type, LogType::Error);
  EXPECT_NE(entries[0].message.find("hotfix"), std::string::npos);
  EXPECT_NE(entries[1].message.find("boom"), std::string::npos);
  EXPECT_NE(entries[1].stackTrace.find("inner"), std::string::npos);

  // A C++ exception in a bound function is a Lua error the script can catch.
  Run(R"(ok, message = pcall(bank.Account.Fail))");
  EXPECT_FALSE(Global<bool>("ok"));
  EXPECT_NE(Global<std::string>("message").find("the bank is closed"), std::string::npos);

  Run("function throws() error('from script') end function twice(v) return v * 2 end");
  try {
    state.GetFunction("throws").Call<void>();
    ADD_FAILURE() << "no exception";
  } catch (const LuaError& e) {
    EXPECT_NE(std::string(e.what()).find("from script"), std::string::npos);
    EXPECT_NE(e.Trace().find("throws"), std::string::npos);
  }
  EXPECT_EQ(state.GetFunction("twice").Call<int>(21), 42);
  EXPECT_THROW(state.GetFunction("twice").Call<std::string>(nullptr), LuaError);
  EXPECT_TRUE(state.DoString("assert(true)"));
}

TEST_F(LuaBinding, CallbacksAndCoroutinesCrossBothWays) {
  std::function<int(int)> stored;
  state.Function("Store", [&stored](std::function<int(int)> f) { stored = std::move(f); });
  state.Function("Adder", [](int base) { return std::function<int(int)>([base](int v) { return base + v; }); });
  // The first co(3) deposits 3 and yields the balance of 3. The second call resumes after the
  // yield and returns add5(3), which is 8. Bound functions are thus called from inside a
  // coroutine, before and after a yield.
  Run(R"(
    Store(function(v) return v + 1 end)
    add5 = Adder(5)
    local co = coroutine.wrap(function(a)
      local x = bank.Account("co")
      x:Deposit(a)
      coroutine.yield(x.balance)
      return add5(x.balance)
    end)
    first = co(3)
    second = co()
  )");
  EXPECT_EQ(stored(41), 42);
  EXPECT_EQ(Global<int>("first"), 3);
  EXPECT_EQ(Global<int>("second"), 8);
  // Drops the script function while its state is still open.
  stored = nullptr;
}

}  // namespace
