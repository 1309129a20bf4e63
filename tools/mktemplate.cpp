// Builds the template database from SQL files: mktemplate <out.db> <file.sql>...
// The file is written under a temporary name and renamed when complete, so a
// failed build never leaves a half-filled template behind.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: mktemplate <out.db> <file.sql>...\n";
        return 2;
    }
    std::string out = argv[1];
    std::string tmp = out + ".tmp";
    std::remove(tmp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
        std::cerr << "cannot create " << tmp << "\n";
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << "cannot read " << argv[i] << "\n";
            sqlite3_close(db);
            return 1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string sql = "BEGIN;\n" + ss.str() + "\nCOMMIT;";
        char* err = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::cerr << argv[i] << ": " << (err ? err : "error") << "\n";
            sqlite3_free(err);
            sqlite3_close(db);
            std::remove(tmp.c_str());
            return 1;
        }
    }
    sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::cerr << "cannot rename " << tmp << "\n";
        return 1;
    }
    return 0;
}
