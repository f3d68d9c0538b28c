#pragma once
// The supervised PCs as the double keeps them between exchanges, so that a
// change shows on the next read: each device's home status with the one-key
// commands ("RQHomePage", "ADCmd", "RQCurLimit"), its web and program black
// lists ("RQUrlRuleSelf", "ADUrlRuleSelf", "DLUrlRuleSelf", "RQGameRuleSelf",
// "ADGameRuleSelf", "DLGameRuleSelf"; the adds also arrive with the TYPE
// ending in a blank, which the double's TYPE reading drops), the day's
// records in pages ("RQUrlAccess", "RQGameAccess") and the screen captures of
// several days ("RQCapturePic", pictures served by CaptureImages.h).
//
// Records and captures are made from their number, so every page of every
// day is the same on each read: the web record n (1-based) of a day is
// "site-NNN.example.com" visited 1000 - n times, the program n "Program NN".
// A device given records of its own (setRecords) has its own counts, and its
// names begin with its prefix, so two devices never share a row. With
// serveStatistics the double also answers the day's statistics from the
// records: by type ("RQUrlTypeBrowse", "RQGameTypeBrowse") and by rank
// ("RQUrlBrowse", "RQGameBrowse", which carry no device and are told apart
// by the user ID that signs them).

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/service-double/ServiceDouble.h"

namespace servicedouble {

struct PCStatus {
    std::string isOnline = "1", networkStatus = "3", screenStatus = "2", usedTime = "150";
    std::string bootTime = "07:52:10", closeTime = "21:40:05";
    std::string usingUrl = "www.example.edu", urlTime = "16:05:00", usingGame = "Chess Trainer", gameTime = "16:30:00";
    std::string badUrls = "1", limitUrls = "2", limitGames = "1";
};

struct WebRule {
    std::string site, type, name;
};

struct GameRule {
    std::string gameName, procName, author, gameType, type, sha1, path;
};

// What one device's records are made of; the defaults are every device's.
struct PCRecords {
    std::string prefix;    // begins every site, program, category and capture name
    int webRecords = 110;  // page 1 and five more pages of 20, the last one of 10
    int gameRecords = 47;
    int captures = -1;     // of every day; -1: capturesOfDay
    std::string userID;    // signs the requests that name no device; "" none
    // Records of each kind made since a list was first read: listed before
    // record 1 (so every later page shifts on), numbered on from the last.
    int newFirst = 0;
};

class PCModel {
public:
    static constexpr int kWebRecords = PCRecords{}.webRecords;
    static constexpr int kGameRecords = PCRecords{}.gameRecords;
    static constexpr int kCaptureDays = 3;    // the day asked and the two before it have captures

    // The number of captures of the day "yyyy-MM-dd": 26, 7 or 12 by the
    // day's number; 0 for a text that is no date.
    static int capturesOfDay(const std::string& day);

    // Scripts the double for the TYPEs above, replacing their scripts.
    void serve(ServiceDouble& service);
    // Scripts the statistics TYPEs above, replacing their scripts.
    void serveStatistics(ServiceDouble& service);
    // Scripts only the TYPEs whose answers change with what the user does
    // (status, one-key commands, black lists), the scripts holding the model.
    static void serveState(ServiceDouble& service, std::shared_ptr<PCModel> model);
    // What every device not set otherwise starts with, read from the BODY
    // contents "RQHomePage", "RQUrlRuleSelf" and "RQGameRuleSelf" answer with
    // (the times of day taken from their date and time).
    void startWith(const std::string& homePage, const std::string& webRules, const std::string& gameRules);

    void setStatus(const std::string& bid, PCStatus status);
    PCStatus status(const std::string& bid) const;
    void setWebRules(const std::string& bid, std::vector<WebRule> rules);
    std::vector<WebRule> webRules(const std::string& bid) const;
    void setGameRules(const std::string& bid, std::vector<GameRule> rules);
    std::vector<GameRule> gameRules(const std::string& bid) const;
    void setRecords(const std::string& bid, PCRecords records);

private:
    Reply answer(const Exchange& e, const std::string& self);
    std::vector<WebRule>& webOf(const std::string& bid);
    std::vector<GameRule>& gamesOf(const std::string& bid);
    // The records of the device a request is about: by its BID, else by the
    // user ID signing it.
    PCRecords recordsOf(const std::string& bid, const std::string& sender) const;

    mutable std::mutex mutex_;
    std::map<std::string, PCStatus> status_;
    std::map<std::string, std::vector<WebRule>> web_;
    std::map<std::string, std::vector<GameRule>> games_;
    std::map<std::string, PCRecords> records_;
    PCStatus startStatus_;
    std::vector<WebRule> startWeb_ = {{"games.example.com", "Games", "Example games"},
                                      {"video.example.net", "Video", "Example video"}};
    std::vector<GameRule> startGames_ = {
        {"Space Blaster", "blaster.exe", "Arcade House", "Game", "1", "a1b2", "C:\\Games\\blaster.exe"}};
};

}  // namespace servicedouble
