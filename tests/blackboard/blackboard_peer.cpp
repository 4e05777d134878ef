// The second process of the blackboard tests. It links Slateshare (binding
// the exports by linking) and answers one line per command:
//   open NAME SIZE   -> "view" or "null"
//   close            -> the use count CloseBlackboard returned (last view)
//   poke OFFSET BYTE -> "ok"        peek OFFSET -> the byte
//   zero LENGTH      -> "yes" when the first LENGTH bytes are all zero
#include <slateshare.h>

#include <iostream>
#include <sstream>
#include <string>

int main() {
    unsigned char* view = nullptr;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "open") {
            std::string name;
            int size = 0;
            words >> name >> size;
            view = static_cast<unsigned char*>(OpenBlackboard(name.c_str(), size));
            std::cout << (view ? "view" : "null") << std::endl;
        } else if (command == "close") {
            std::cout << CloseBlackboard(view) << std::endl;
        } else if (command == "poke") {
            int offset = 0, value = 0;
            words >> offset >> value;
            view[offset] = static_cast<unsigned char>(value);
            std::cout << "ok" << std::endl;
        } else if (command == "peek") {
            int offset = 0;
            words >> offset;
            std::cout << static_cast<int>(view[offset]) << std::endl;
        } else if (command == "zero") {
            int length = 0;
            words >> length;
            bool zero = true;
            for (int i = 0; i < length; ++i)
                zero = zero && view[i] == 0;
            std::cout << (zero ? "yes" : "no") << std::endl;
        } else {
            std::cout << "unknown" << std::endl;
        }
    }
    return 0;
}
