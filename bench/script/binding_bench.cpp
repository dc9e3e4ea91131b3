// Time to build the global script unit: a fresh script with every binding module installed (the
// system and maths functions, the classes, and the GUI, data, dialog and INI bindings), as the
// first price request of a process builds GlobalScriptUnit. Target: under 30 ms with all modules.
// For comparison the same with the engine's own modules only (no GUI layer bindings), and the
// share of each module, installed on top of the modules before it.
#include "platform/ui/Forms.h"
#include "script/bindings/fs_iextctrlsrtti.h"
#include "script/bindings/fs_iformsrtti.h"
#include "script/bindings/fs_igraphicsrtti.h"
#include "script/bindings/fs_iguiunits.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iinterpreter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The hosts' way to ask for the bindings; it also keeps their units in this program.
struct Hosted {
  TfsClassesRTTI classes{nullptr};
  TfsGraphicsRTTI graphics{nullptr};
  TfsFormsRTTI forms{nullptr};
  TfsExtCtrlsRTTI extCtrls{nullptr};
  // The forms bindings declare the application object when the program has one, as hosts do.
  TApplication* application = Application();
  Hosted() { UseScriptGuiUnits(); }
};

bool IsEngineModule(const TfsBindingModuleClass& module) {
  return module.Order == fmoSysFunctions || module.Order == fmoMathFunctions ||
         module.Name == "fs_iclassesrtti";
}

// Leaves only the engine's own modules registered while it lives.
class EngineModulesOnly {
public:
  EngineModulesOnly() : all_(BindingModuleClasses()) {
    for (const TfsBindingModuleClass& module : all_)
      if (!IsEngineModule(module)) UnRegisterBindingModuleClass(module.Name);
  }
  ~EngineModulesOnly() {
    for (const TfsBindingModuleClass& module : all_)
      if (!IsEngineModule(module))
        RegisterBindingModuleClass(module.Name, module.Create, module.Order);
  }
  EngineModulesOnly(const EngineModulesOnly&) = delete;
  EngineModulesOnly& operator=(const EngineModulesOnly&) = delete;

private:
  std::vector<TfsBindingModuleClass> all_;
};

void BuildUnits(benchmark::State& state) {
  for (auto _ : state) {
    auto script = std::make_unique<TfsScript>(nullptr);
    script->InstallBindingModules();
    benchmark::DoNotOptimize(script.get());
    state.PauseTiming();
    script.reset();
    state.ResumeTiming();
  }
}

// The process's first build (run once): the classes' published-property tables and the
// registries are filled on the way, as in a plug-in's first price request. Only the first
// benchmark a process runs sees that, so run each alone: --benchmark_filter=FirstBuild/ or
// --benchmark_filter=FirstBuildEngine.
void BM_GlobalUnitFirstBuild(benchmark::State& state) {
  Hosted hosted;
  state.SetLabel(std::to_string(BindingModuleClasses().size()) + " modules");
  BuildUnits(state);
}
BENCHMARK(BM_GlobalUnitFirstBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GlobalUnitFirstBuildEngineModulesOnly(benchmark::State& state) {
  Hosted hosted;
  EngineModulesOnly only;
  state.SetLabel(std::to_string(BindingModuleClasses().size()) + " modules");
  BuildUnits(state);
}
BENCHMARK(BM_GlobalUnitFirstBuildEngineModulesOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GlobalUnitAllModules(benchmark::State& state) {
  Hosted hosted;
  state.SetLabel(std::to_string(BindingModuleClasses().size()) + " modules");
  BuildUnits(state);
}
BENCHMARK(BM_GlobalUnitAllModules)->Unit(benchmark::kMillisecond);

void BM_GlobalUnitEngineModulesOnly(benchmark::State& state) {
  Hosted hosted;
  EngineModulesOnly only;
  state.SetLabel(std::to_string(BindingModuleClasses().size()) + " modules");
  BuildUnits(state);
}
BENCHMARK(BM_GlobalUnitEngineModulesOnly)->Unit(benchmark::kMillisecond);

// One module's declarations on a script that holds the modules before it, where its ancestors'
// class names are found.
void OneModule(benchmark::State& state, std::size_t index) {
  Hosted hosted;
  const std::vector<TfsBindingModuleClass> modules = BindingModuleClasses();
  for (auto _ : state) {
    state.PauseTiming();
    auto script = std::make_unique<TfsScript>(nullptr);
    for (std::size_t i = 0; i < index; ++i)
      script->AddScriptItem(AnsiString(), modules[i].Create(script.get()));
    state.ResumeTiming();
    script->AddScriptItem(AnsiString(), modules[index].Create(script.get()));
    state.PauseTiming();
    script.reset();
    state.ResumeTiming();
  }
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::vector<TfsBindingModuleClass> modules = BindingModuleClasses();
  for (std::size_t i = 0; i < modules.size(); ++i)
    benchmark::RegisterBenchmark(("BM_OneModule/" + modules[i].Name).c_str(),
                                 [i](benchmark::State& state) { OneModule(state, i); })
        ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
