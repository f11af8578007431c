// The scenario program: the real program with one scripted scenario beside its windows, for the end-to-end
// tests and the start-up benchmark. Its arguments are the program's, plus --test-scenario=<name>[:<argument>]
// (ScriptedScenarios.h), which it takes out before the program reads the rest.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/main/Entry.h"
#include "app/main/endtoend/ScriptedScenario.h"

int main(int argc, char** argv) {
    const QByteArray prefix = "--" + tessora::ScriptedScenario::optionName.toUtf8() + "=";
    QByteArray scenario;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.constData(), size_t(prefix.size())) == 0)
            scenario = QByteArray(argv[i] + prefix.size());
        else
            rest.push_back(argv[i]);
    }
    if (scenario.isEmpty()) {
        std::fprintf(stderr, "usage: %s %s<name>[:<argument>] [program arguments]\n", argv[0], prefix.constData());
        return 2;
    }
    const int count = int(rest.size());
    rest.push_back(nullptr);
    return tessora::runApplication(
        count, rest.data(),
        [value = QString::fromLocal8Bit(scenario)](tessora::MainWindow& window, tessora::AppState& state)
            -> std::unique_ptr<tessora::RunCompanion> { return tessora::ScriptedScenario::make(value, window, state); });
}
