// The library's TLS keys over a private server given a throwaway certificate
// authority of the test's own: a verified, encrypted session; a server whose
// certificate another authority signed is refused; a user who must use TLS cannot
// log in without it.
#include "MariaFixture.h"

#include "ErrorKinds.h"
#include "Joined.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using mariatest::errorOf;

std::string quoted(const std::filesystem::path& path)
{
    return testsupport::joined({"'", path.string(), "'"});
}

void run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// A certificate authority "ca" that signed the server's certificate for 127.0.0.1,
// and another, "other", that signed nothing; the server's files go into `folder`/tls,
// where maria-server.sh finds them.
void makeCertificates(const std::filesystem::path& folder)
{
    const std::filesystem::path tls = folder / "tls";
    std::filesystem::create_directory(tls);
    const auto at = [&](const char* name) { return quoted(tls / name); };
    const std::string request = "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj ";
    run(request + "'/CN=itemload test authority' -x509 -keyout " + at("ca-key.pem") + " -out " + at("ca.pem"));
    run(request + "'/CN=another authority' -x509 -keyout " + at("other-key.pem") + " -out " + at("other.pem"));
    run(request + "'/CN=127.0.0.1' -keyout " + at("server-key.pem") + " -out " + at("server.csr"));
    run("printf 'subjectAltName=IP:127.0.0.1\\n' > " + at("names.cnf"));
    run("openssl x509 -req -days 2 -in " + at("server.csr") + " -CA " + at("ca.pem") + " -CAkey " + at("ca-key.pem")
        + " -CAcreateserial -extfile " + at("names.cnf") + " -out " + at("server-cert.pem"));
    // The server runs as the mysql user when the tests run as root.
    run("chmod 0755 " + quoted(tls) + " && chmod 0644 " + at("server-key.pem"));
}

class MariaDBTls : public ::testing::Test {
protected:
    static odbctest::PrivateMariaServer& startedWithTls(odbctest::PrivateMariaServer& server)
    {
        makeCertificates(server.folder());
        server.stop("immediate"); // nothing in it yet to keep
        server.start();
        return server;
    }

    // The provider's connection string over TCP, for `user`, with `more` settings after it.
    std::string overTcp(const std::string& user, const std::string& password, const std::string& more = {}) const
    {
        return "Provider=MariaDB;Data Source=127.0.0.1;Port=" + std::to_string(*server.port())
            + ";Initial Catalog=" + database.name() + ";User ID=" + user + ";Password=" + password
            + (more.empty() ? std::string() : ";" + more);
    }
    std::string tls(const char* authority) const
    {
        return "tls-ca=" + (server.folder() / "tls" / authority).string() + ";tls-verify-peer=True";
    }
    // The session's cipher, empty when it is not encrypted.
    static std::string cipherOf(const std::string& connectionString)
    {
        ado::TADOConnection connection;
        connection.SetConnectionString(connectionString);
        ado::TADOQuery query;
        query.SetConnection(&connection);
        query.SQL().Add("show session status like 'Ssl_cipher'");
        query.Open();
        return query.Fields(1).AsString();
    }
    std::string label() const { return "127.0.0.1:" + std::to_string(*server.port()) + "/" + database.name(); }

    odbctest::PrivateMariaServer server{odbctest::freePort()};
    odbctest::PrivateMariaServer& withTls = startedWithTls(server);
    odbctest::OdbcDatabase database{server};
};

TEST_F(MariaDBTls, TheServerVerifiedByItsAuthorityGivesAnEncryptedSession)
{
    EXPECT_NE(cipherOf(overTcp("itemload", server.password(), tls("ca.pem"))), "");
    // The library's other spelling of the same keys.
    const std::string ssl = "ssl-ca=" + (server.folder() / "tls" / "ca.pem").string() + ";ssl-verify-server-cert=Yes";
    EXPECT_NE(cipherOf(overTcp("itemload", server.password(), ssl)), "");
}

TEST_F(MariaDBTls, AServerSignedByAnotherAuthorityIsRefusedWithoutThePassword)
{
    ado::TADOConnection connection;
    connection.SetConnectionString(overTcp("itemload", server.password(), tls("other.pem")));
    try {
        connection.Open();
        ADD_FAILURE() << "a server of another authority was taken";
    } catch (const ado::EOleException& error) {
        const std::string message = error.what();
        EXPECT_EQ(ado::errorKindName(error.kind()), ado::errorKindName(ado::ErrorKind::Unreachable)) << message;
        EXPECT_EQ(message.rfind("The database '" + label() + "' cannot be reached over TLS: ", 0), 0u) << message;
        EXPECT_NE(message.find("certificate"), std::string::npos) << message;
        EXPECT_EQ(message.find(server.password()), std::string::npos) << message;
    }
    EXPECT_FALSE(connection.Connected());
}

TEST_F(MariaDBTls, AUserWhoMustUseTlsLogsInOnlyWithIt)
{
    database.exec("create user 'tls_only'@'127.0.0.1' identified by 'tls-secret' require ssl");
    database.exec("grant select on " + database.name() + ".* to 'tls_only'@'127.0.0.1'");
    ado::TADOConnection plain;
    plain.SetConnectionString(overTcp("tls_only", "tls-secret"));
    const std::string message = errorOf([&] { plain.Open(); });
    // The server refuses it as it refuses a wrong password.
    EXPECT_EQ(message, "The database '" + label() + "' refused the login of user 'tls_only': the password is wrong.");
    EXPECT_EQ(message.find("tls-secret"), std::string::npos);
    EXPECT_NE(cipherOf(overTcp("tls_only", "tls-secret", tls("ca.pem"))), "");
    database.exec("drop user 'tls_only'@'127.0.0.1'");
}

} // namespace
