// assoc-registrar KTP|PTM PATH: registers the file types of a product with the desktop.
// Windowless and silent; the exit code is always 0, whatever happened.
#include "model/atomic_file.h"
#include "registrar/registrar.h"

int main(int argc, char** argv) {
    kettrik::FailWritesPastSizeLimit(); // a size limit must not turn into a crash
    const auto registration = kettrik::RegistrationForCommand(kettrik::JoinArguments(argc, argv));
    if (registration) {
        kettrik::RegisterFileType(*registration);
    }
    return 0;
}
