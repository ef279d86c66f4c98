"""The zelvo-cloud cases of test_cloud_server on PostgreSQL: a throw-away
cluster started as an unprivileged user for this run (skipped loudly when it
cannot start), a new database per server."""

import unittest

import test_cloud_server
from real_cloud import RealCloudPostgres


class WorkspaceTeamOnPostgres(test_cloud_server.WorkspaceTeamOnRealService):
    cloud_class = RealCloudPostgres


class AccountOnPostgres(test_cloud_server.AccountOnRealService):
    cloud_class = RealCloudPostgres


class TeamConvergesOnPostgres(test_cloud_server.TeamConverges):
    backend = "postgresql"


class PullCutAtRevisionOnPostgres(test_cloud_server.PullCutAtRevision):
    backend = "postgresql"


class OutsiderOnPostgres(test_cloud_server.Outsider):
    backend = "postgresql"


class HostileInputOnPostgres(test_cloud_server.HostileInput):
    backend = "postgresql"



if __name__ == "__main__":
    unittest.main()
